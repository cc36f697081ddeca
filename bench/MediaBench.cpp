// Opening a long movie and showing a frame of it: a 10-minute 1080p H.264 movie with a key frame every
// 10 seconds, made once per run with FFmpeg's encoder.
#include "Platform/Media/MovieFile.h"
#include "UI/Editor/RKMovie.h"
#include "support/Media/TestMovies.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

constexpr int kFramesPerSecond = 10;
constexpr int kKeyFrameInterval = 100;

const QString &longMovie()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("long.mp4"));
        testmovies::MovieRecipe recipe;
        recipe.size = QSize(1920, 1080);
        recipe.seconds = 600.0;
        recipe.framesPerSecond = kFramesPerSecond;
        recipe.keyFrameInterval = kKeyFrameInterval;
        recipe.preset = QStringLiteral("ultrafast");
        QString error;
        if (!testmovies::makeMovie(file, recipe, &error))
            qFatal("cannot make the benchmark movie: %s", qPrintable(error));
        return file;
    }();
    return path;
}

// What a library thumbnail of a movie costs: open, duration, the first frame upright.
void BM_OpenDurationThumbnail(benchmark::State &state)
{
    const QString path = longMovie();
    for (auto _ : state) {
        std::unique_ptr<platform::MovieFile> movie = platform::MovieFile::open(path);
        benchmark::DoNotOptimize(movie->duration());
        QImage frame = movie->frameAtTime(0.0);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_OpenDurationThumbnail)->Unit(benchmark::kMillisecond);

// The movie model's questions as the document asks them, each opening the file.
void BM_MovieModelDurationAndThumbnail(benchmark::State &state)
{
    const QString path = longMovie();
    for (auto _ : state) {
        benchmark::DoNotOptimize(RKMovie::movieDuration(path));
        QImage frame = RKMovie::thumbnailAtPath(path);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_MovieModelDurationAndThumbnail)->Unit(benchmark::kMillisecond);

// An exact seek lands the given number of frames after a key frame and decodes forward to it.
void BM_ExactSeek(benchmark::State &state)
{
    std::unique_ptr<platform::MovieFile> movie = platform::MovieFile::open(longMovie());
    const double offset = double(state.range(0)) / kFramesPerSecond;
    int group = 1;
    for (auto _ : state) {
        // A different group every time, so no decoder state is reused.
        const double seconds = (group % 59 + 1) * double(kKeyFrameInterval) / kFramesPerSecond + offset;
        QImage frame = movie->frameAtTime(seconds);
        benchmark::DoNotOptimize(frame);
        ++group;
    }
}
BENCHMARK(BM_ExactSeek)->Arg(0)->Arg(50)->Arg(kKeyFrameInterval - 1)->Unit(benchmark::kMillisecond);

} // namespace
