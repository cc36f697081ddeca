// The movie player, the export and the trim on long and large movies, made once per run: the player
// opening a one-hour movie and seeking in it, a pass-through trim of a 1 GB movie beside cp copying the
// same file, and an encoded export to 720p against the movie's own length.
#include "Platform/Media/MovieExport.h"
#include "Platform/Media/MovieFile.h"
#include "Platform/Media/MovieWriter.h"
#include "UI/Editor/RKAVPlayerView.h"
#include "UI/Editor/RKMovie.h"
#include "support/Media/TestMovies.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <vector>

namespace {

constexpr int kHourFramesPerSecond = 5;
constexpr int kHourKeyFrameInterval = 50;
constexpr qint64 kLargeMovieBytes = qint64(1) << 30;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString madeMovie(const QString &name, const testmovies::MovieRecipe &recipe)
{
    const QString file = folder().filePath(name);
    QString error;
    if (!testmovies::makeMovie(file, recipe, &error))
        qFatal("cannot make the benchmark movie: %s", qPrintable(error));
    return file;
}

// One hour of numbered frames, a key frame every 10 s.
const QString &hourMovie()
{
    static const QString path = [] {
        testmovies::MovieRecipe recipe;
        recipe.size = QSize(640, 360);
        recipe.seconds = 3600.0;
        recipe.framesPerSecond = kHourFramesPerSecond;
        recipe.keyFrameInterval = kHourKeyFrameInterval;
        recipe.preset = QStringLiteral("ultrafast");
        return madeMovie(QStringLiteral("hour.mp4"), recipe);
    }();
    return path;
}

// A movie of 1 GB: Motion JPEG pictures of noise, which no encoder can make small.
const QString &largeMovie()
{
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("large.mov"));
        constexpr int kWidth = 1920, kHeight = 1080;
        platform::MovieWriter::VideoSettings video;
        video.codec = QStringLiteral("jpeg");
        video.width = kWidth;
        video.height = kHeight;
        video.frameRate = 30;
        QString error;
        auto writer = platform::MovieWriter::create(file, video, {}, &error);
        if (!writer)
            qFatal("cannot write the large movie: %s", qPrintable(error));
        std::vector<std::vector<quint32>> pictures(8, std::vector<quint32>(size_t(kWidth) * kHeight));
        for (auto &picture : pictures)
            QRandomGenerator(7).fillRange(picture.data(), qsizetype(picture.size()));
        qint64 time = 0;
        for (int frame = 0; QFileInfo(file).size() < kLargeMovieBytes; ++frame) {
            const auto &picture = pictures[size_t(frame) % pictures.size()];
            writer->appendVideo(reinterpret_cast<const unsigned char *>(picture.data()), kWidth * 4, kWidth,
                                kHeight, time);
            time += 1000000000LL / video.frameRate;
        }
        if (!writer->finish())
            qFatal("cannot finish the large movie");
        return file;
    }();
    return path;
}

bool spinUntil(const std::function<bool()> &done, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Opening the movie in the player until its first frame is on the view.
void BM_PlayerShowsFirstFrameOfOneHourMovie(benchmark::State &state)
{
    const QString path = hourMovie();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        RKAVPlayerView view;
        auto movie = std::make_shared<RKMovie>(path);
        bool loaded = false;
        movie->loadMovieWithCompletionHandler([&](const platform::Error &) {
            view.setPlayer(movie->player());
            loaded = true;
        });
        if (!spinUntil([&] { return loaded && !view.currentImage().isNull(); }, 20000))
            state.SkipWithError("no first frame");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_PlayerShowsFirstFrameOfOneHourMovie)->UseManualTime()->Unit(benchmark::kMillisecond);

// A seek of the player, as the slider makes it, until the frame at the new place is on the view; each
// to another group of pictures, so nothing decoded before is of use.
void BM_PlayerSeekShowsFrame(benchmark::State &state)
{
    RKAVPlayerView view;
    auto movie = std::make_shared<RKMovie>(hourMovie());
    bool loaded = false;
    movie->loadMovieWithCompletionHandler([&](const platform::Error &) {
        view.setPlayer(movie->player());
        loaded = true;
    });
    if (!spinUntil([&] { return loaded && !view.currentImage().isNull(); }, 20000)) {
        state.SkipWithError("the movie does not open");
        return;
    }
    const int offset = int(state.range(0));
    int group = 7;
    for (auto _ : state) {
        group = (group * 37 + 11) % 359;
        const int frame = group * kHourKeyFrameInterval + offset;
        const auto start = std::chrono::steady_clock::now();
        movie->setMovieTime(double(frame) / kHourFramesPerSecond);
        // Frame numbers are shown modulo 256.
        if (!spinUntil([&] { return testmovies::frameNumberOf(view.currentImage()) == frame % 256; }, 10000))
            state.SkipWithError("the frame never showed");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_PlayerSeekShowsFrame)
    ->Arg(0)
    ->Arg(kHourKeyFrameInterval / 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The trim as the helper makes it: all but the first and last second copied unchanged into a new file.
void BM_PassThroughTrimOf1GB(benchmark::State &state)
{
    const QString source = largeMovie();
    const double seconds = platform::MovieFile::open(source)->duration().seconds();
    const QString target = folder().filePath(QStringLiteral("trimmed.mov"));
    for (auto _ : state) {
        platform::MovieExport session(source, platform::kExportPresetPassthrough);
        session.setOutputPath(target);
        session.setOutputFileType(platform::kFileTypeQuickTimeMovie);
        session.setTimeRange({1.0, seconds - 2.0});
        if (session.exportSynchronously() != platform::MovieExport::kCompleted)
            state.SkipWithError("the trim failed");
        state.SetBytesProcessed(state.bytes_processed() + QFileInfo(target).size());
        QFile::remove(target);
    }
}
BENCHMARK(BM_PassThroughTrimOf1GB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The peer: cp copying the same movie.
void BM_CpOf1GB(benchmark::State &state)
{
    const QString source = largeMovie();
    const QString target = folder().filePath(QStringLiteral("copied.mov"));
    for (auto _ : state) {
        QProcess cp;
        cp.start(QStringLiteral("cp"), {source, target});
        if (!cp.waitForFinished(120000) || cp.exitCode() != 0)
            state.SkipWithError("cp failed");
        state.SetBytesProcessed(state.bytes_processed() + QFileInfo(target).size());
        QFile::remove(target);
    }
}
BENCHMARK(BM_CpOf1GB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A 1080p movie encoded again for 720p; "realtime" is how many times faster than the movie lasts.
void BM_TranscodeTo720p(benchmark::State &state)
{
    static const QString source = [] {
        testmovies::MovieRecipe recipe;
        recipe.size = QSize(1920, 1080);
        recipe.seconds = 20.0;
        recipe.framesPerSecond = 30;
        recipe.keyFrameInterval = 60;
        recipe.audio = testmovies::Audio::AAC;
        return madeMovie(QStringLiteral("1080p.mp4"), recipe);
    }();
    const QString target = folder().filePath(QStringLiteral("720p.mp4"));
    for (auto _ : state) {
        platform::MovieExport session(source, platform::kExportPreset1280x720);
        session.setOutputPath(target);
        session.setOutputFileType(platform::kFileTypeMPEG4);
        if (session.exportSynchronously() != platform::MovieExport::kCompleted)
            state.SkipWithError("the export failed");
        QFile::remove(target);
    }
    state.counters["realtime"] =
        benchmark::Counter(20.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TranscodeTo720p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
