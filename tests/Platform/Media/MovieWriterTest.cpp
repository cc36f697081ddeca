#include "Platform/Media/MovieWriter.h"
#include "Platform/Media/MovieFile.h"

#include "support/Media/MovieProbe.h"
#include "support/Media/TestMovies.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <iostream>

#include <sys/resource.h>

using namespace platform;

namespace {

// Frames of one colour for each second: red, then green, then blue.
QImage frameFor(int index, int frameRate, QSize size)
{
    static const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colours[(index / frameRate) % 3]);
    return image;
}

void writeTone(MovieWriter &writer, int track, double frequency, int rate, double seconds, qint64 startNs)
{
    const int block = 1024;
    std::vector<float> left(block), right(block);
    const float *channels[2] = {left.data(), right.data()};
    const int total = int(seconds * rate);
    for (int done = 0; done < total; done += block) {
        for (int i = 0; i < block; ++i)
            left[i] = right[i] = float(0.5 * std::sin(2 * M_PI * frequency * (done + i) / rate));
        ASSERT_TRUE(writer.appendAudio(track, channels, block, startNs + qint64(done) * 1000000000LL / rate));
    }
}

TEST(MovieWriter, WritesAQuickTimeMovieWithVideoAndAudioTracksInOrder)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("movie.mov"));
    MovieWriter::VideoSettings video;
    video.width = 321; // made even for H.264
    video.height = 240;
    video.frameRate = 30;
    QString error;
    auto writer = MovieWriter::create(
        path, video, {{48000, 2, QStringLiteral("ima4")}, {44100, 2, QStringLiteral("ima4")}}, &error);
    ASSERT_TRUE(writer) << error.toStdString();
    for (int i = 0; i < 90; ++i) {
        const QImage image = frameFor(i, 30, QSize(640, 480)); // scaled to the track's size
        ASSERT_TRUE(writer->appendVideo(image.constBits(), int(image.bytesPerLine()), image.width(),
                                        image.height(), qint64(i) * 1000000000LL / 30));
    }
    // A frame at a time already written is dropped.
    const QImage late = frameFor(0, 30, QSize(640, 480));
    EXPECT_FALSE(writer->appendVideo(late.constBits(), int(late.bytesPerLine()), 640, 480, 0));
    writeTone(*writer, 0, 440, 48000, 3.0, 0);
    writeTone(*writer, 1, 880, 44100, 3.0, 0);
    ASSERT_TRUE(writer->finish());

    Error readError;
    auto movie = MovieFile::open(path, &readError);
    ASSERT_TRUE(movie) << readError.localizedDescription().toStdString();
    ASSERT_EQ(movie->tracks().size(), 3);
    EXPECT_EQ(movie->tracks()[0].kind, MediaTrack::Kind::Video);
    EXPECT_EQ(movie->tracks()[0].codecName, QStringLiteral("h264"));
    EXPECT_EQ(movie->tracks()[0].size, QSize(320, 240));
    EXPECT_EQ(movie->tracks()[1].codecName, QStringLiteral("adpcm_ima_qt"));
    EXPECT_EQ(movie->tracks()[1].sampleRate, 48000);
    EXPECT_EQ(movie->tracks()[2].sampleRate, 44100);
    EXPECT_NEAR(movie->duration().seconds(), 3.0, 0.05);
    const QImage middle = movie->frameAtTime(1.5);
    ASSERT_FALSE(middle.isNull());
    const QColor colour = middle.pixelColor(middle.width() / 2, middle.height() / 2);
    EXPECT_GT(colour.green(), 200);
    EXPECT_LT(colour.red(), 60);
}

TEST(MovieWriter, NeverTruncatesAnExistingFileAndCancelRemovesItsOwn)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("movie.mov"));
    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("another recording");
    other.close();
    MovieWriter::VideoSettings video;
    video.width = 64;
    video.height = 64;
    EXPECT_FALSE(MovieWriter::create(path, video, {}));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("another recording"));
    other.close();

    const QString mine = folder.filePath(QStringLiteral("mine.mov"));
    auto writer = MovieWriter::create(mine, video, {});
    ASSERT_TRUE(writer);
    EXPECT_TRUE(QFile::exists(mine));
    writer->cancel();
    EXPECT_FALSE(QFile::exists(mine));

    video.frameRate = 0;
    EXPECT_FALSE(MovieWriter::create(folder.filePath(QStringLiteral("zero.mov")), video, {}));
}

// Frames of the track's own size (a recording's) are converted in bands of rows on several threads:
// stripes of colours down the picture, one or more a band, come back in their places with their colours;
// Motion JPEG's full range keeps black black and white white.
TEST(MovieWriter, FramesOfTheTracksSizeKeepTheirColoursInEveryBand)
{
    const QColor stripes[] = {
        Qt::red, Qt::green, Qt::blue, Qt::white, Qt::black, QColor(128, 128, 128), QColor(200, 120, 40),
        Qt::cyan};
    const struct {
        const char *codec;
        QSize picture; // one more than even: the last column and row are cut off
        QSize track;
    } cases[] = {{"avc1", {1920, 1080}, {1920, 1080}},
                 {"avc1", {3840, 2160}, {3840, 2160}},
                 {"avc1", {321, 241}, {320, 240}},
                 {"jpeg", {640, 480}, {640, 480}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.codec << " " << c.picture.width() << "x" << c.picture.height());
        QImage picture(c.picture, QImage::Format_RGB32);
        const int stripeHeight = c.picture.height() / 8;
        for (int i = 0; i < 8; ++i)
            for (int y = i * stripeHeight; y < (i == 7 ? c.picture.height() : (i + 1) * stripeHeight); ++y)
                for (int x = 0; x < c.picture.width(); ++x)
                    picture.setPixel(x, y, stripes[i].rgb());
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("movie.mov"));
        MovieWriter::VideoSettings video;
        video.codec = QString::fromLatin1(c.codec);
        video.width = c.track.width();
        video.height = c.track.height();
        auto writer = MovieWriter::create(path, video, {});
        ASSERT_TRUE(writer);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(writer->appendVideo(picture.constBits(), int(picture.bytesPerLine()), picture.width(),
                                            picture.height(), qint64(i) * 1000000000LL / 30));
        ASSERT_TRUE(writer->finish());
        auto movie = MovieFile::open(path);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->tracks()[0].size, c.track);
        const QImage frame = movie->frameAtTime(0.04);
        ASSERT_EQ(frame.size(), c.track);
        for (int i = 0; i < 8; ++i) {
            const QColor got = frame.pixelColor(frame.width() / 3, i * stripeHeight + stripeHeight / 2);
            EXPECT_NEAR(got.red(), stripes[i].red(), 8) << "stripe " << i;
            EXPECT_NEAR(got.green(), stripes[i].green(), 8) << "stripe " << i;
            EXPECT_NEAR(got.blue(), stripes[i].blue(), 8) << "stripe " << i;
        }
    }
}

} // namespace

namespace {

// An encoder prepared ahead of the recording has run frames of its own that the movie must not show or
// depend on: the movie starts at its first appended frame, which decodes by itself, and every colour is
// where it was appended. One prepared for other settings is dropped and the movie is still the one asked
// for.
TEST(MovieWriter, APreparedEncodersWarmUpLeavesNoTraceInTheMovie)
{
    const struct {
        const char *codec;
        QSize prepared;
        QSize track;
    } cases[] = {{"avc1", {640, 360}, {640, 360}},
                 {"avc1", {1920, 1080}, {1920, 1080}},
                 {"avc1", {320, 240}, {640, 360}},
                 {"jpeg", {640, 360}, {640, 360}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.codec << " prepared " << c.prepared.width() << "x" << c.prepared.height() << " for "
                     << c.track.width() << "x" << c.track.height());
        MovieWriter::VideoSettings video;
        video.codec = QString::fromLatin1(c.codec);
        video.width = c.prepared.width();
        video.height = c.prepared.height();
        auto prepared = MovieWriter::prepareVideo(video);
        ASSERT_TRUE(prepared);
        video.width = c.track.width();
        video.height = c.track.height();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("movie.mov"));
        QString error;
        auto writer = MovieWriter::create(path, video, {}, &error, std::move(prepared));
        ASSERT_TRUE(writer) << error.toStdString();
        for (int i = 0; i < 90; ++i) {
            const QImage image = frameFor(i, 30, c.track);
            ASSERT_TRUE(writer->appendVideo(image.constBits(), int(image.bytesPerLine()), image.width(),
                                            image.height(), qint64(i) * 1000000000LL / 30));
        }
        ASSERT_TRUE(writer->finish());
        auto movie = MovieFile::open(path);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->tracks()[0].size, c.track);
        EXPECT_NEAR(movie->duration().seconds(), 89.0 / 30, 0.05);
        const struct {
            double time;
            QColor colour;
        } expected[] = {{0.0, Qt::red}, {0.5, Qt::red}, {1.5, Qt::green}, {2.9, Qt::blue}};
        for (const auto &e : expected) {
            const QImage frame = movie->frameAtTime(e.time);
            ASSERT_EQ(frame.size(), c.track) << "at " << e.time;
            const QColor got = frame.pixelColor(frame.width() / 2, frame.height() / 2);
            EXPECT_NEAR(got.red(), e.colour.red(), 12) << "at " << e.time;
            EXPECT_NEAR(got.green(), e.colour.green(), 12) << "at " << e.time;
            EXPECT_NEAR(got.blue(), e.colour.blue(), 12) << "at " << e.time;
        }
    }
    // Dropped while it warms up: the warm-up is called off.
    MovieWriter::VideoSettings large;
    large.width = 3840;
    large.height = 2160;
    MovieWriter::prepareVideo(large).reset();
}

} // namespace

namespace {

MovieWriter::VideoSettings smallVideo()
{
    MovieWriter::VideoSettings video;
    video.width = 160;
    video.height = 120;
    video.frameRate = 30;
    return video;
}

// Frames of noise: each differs, and none compresses to nothing.
bool writeNoiseFrames(MovieWriter &writer, int first, int count, QSize size = QSize(160, 120))
{
    QImage image(size, QImage::Format_RGB32);
    quint32 seed = 12345u + quint32(first);
    for (int i = first; i < first + count; ++i) {
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = (seed = seed * 1664525u + 1013904223u) | 0xff000000u;
        }
        if (!writer.appendVideo(image.constBits(), int(image.bytesPerLine()), image.width(), image.height(),
                                qint64(i) * 1000000000LL / 30))
            return false;
    }
    return true;
}

// What the killed and the starved writers below leave: the number of frames that went in, on stdout.
const bool kUnfinishedMovieRegistered =
    testsupport::registerChildProcess(QStringLiteral("unfinished-movie"), [] {
        const QStringList arguments = QCoreApplication::arguments();
        const QString codec = arguments.at(arguments.size() - 3);
        auto writer = MovieWriter::create(arguments.last(), smallVideo(),
                                          {{48000, 2, codec, codec == QLatin1String("aac") ? 128000 : 0}});
        if (!writer)
            return 1;
        const int frames = arguments.at(arguments.size() - 2).toInt();
        writeNoiseFrames(*writer, 0, frames);
        writeTone(*writer, 0, 440, 48000, frames / 30.0, 0);
        std::cout << "WRITTEN" << std::endl;
        std::_Exit(0); // as a killed program ends: never finished
    });

// Writes single noise frames until a write fails or 3000 went in, into a file that may grow to the given
// size: writing past it fails as on a full disk.
int writeUntilStarved(const QString &path, rlim_t room)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{room, room};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto writer = MovieWriter::create(path, smallVideo(), {});
    if (!writer)
        return 1;
    int frames = 0;
    while (frames < 3000 && writeNoiseFrames(*writer, frames, 1))
        ++frames;
    std::cout << (writer->hasFailedWriting() ? "FAILED " : "WROTE ") << frames << std::endl;
    writer->finish();
    return 0;
}

const bool kStarvedMovieRegistered = testsupport::registerChildProcess(QStringLiteral("starved-movie"), [] {
    return writeUntilStarved(QCoreApplication::arguments().last(), 3000000);
});

// The same, with the room given before the file's path.
const bool kStarvedAtMovieRegistered = testsupport::registerChildProcess(QStringLiteral("starved-at"), [] {
    const QStringList arguments = QCoreApplication::arguments();
    return writeUntilStarved(arguments.last(), rlim_t(arguments.at(arguments.size() - 2).toLongLong()));
});

QByteArray runChild(const QString &name, const QString &path, const QStringList &before = {})
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), testsupport::childProcessArguments(name)
                                                             << before << path);
    if (!child.waitForStarted(5000) || !child.waitForFinished(60000))
        return {};
    return child.readAllStandardOutput();
}

int framesIn(const QString &path)
{
    int frames = 0;
    testmovies::forEachVideoFrame(path, [&](double, const QImage &image) { frames += !image.isNull(); });
    return frames;
}

} // namespace

TEST(MovieWriter, AMovieNeverFinishedPlaysUpToItsLastFragment)
{
    const struct {
        int written;   // frames at 30 per second before the writer's program ends
        int leastKept; // the fragments that were whole by then
        const char *sound;
    } cases[] = {
        {150, 120, "ima4"}, // five seconds: the first four at least
        {40, 30, "ima4"},   // a second and a bit: the first second
        {1, 1, "ima4"},     // the program ended at its first picture, long before a fragment's time
        // A camera's sound: what a killed recording left decodes from its fragments, and made whole.
        {150, 120, "aac"},
        {40, 30, "aac"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(std::to_string(entry.written) + " frames with " + entry.sound);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("killed.mov"));
        ASSERT_TRUE(runChild(QStringLiteral("unfinished-movie"), path,
                             {QString::fromLatin1(entry.sound), QString::number(entry.written)})
                        .contains("WRITTEN"));
        Error error;
        auto movie = MovieFile::open(path, &error);
        ASSERT_TRUE(movie) << error.localizedDescription().toStdString();
        EXPECT_TRUE(movie->isPlayable());
        const int frames = framesIn(path);
        EXPECT_GE(frames, entry.leastKept);

        // Made whole, it keeps every frame and sound, and says how long it is.
        QString repairError;
        ASSERT_TRUE(MovieWriter::finishInterrupted(path, &repairError)) << repairError.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".whole")));
        auto whole = MovieFile::open(path);
        ASSERT_TRUE(whole);
        EXPECT_EQ(framesIn(path), frames);
        if (entry.written > 1) {
            ASSERT_EQ(whole->tracks().size(), 2);
            EXPECT_NEAR(whole->duration().seconds(), frames / 30.0, 0.1);
            // Its sound decodes, a tone throughout.
            double rate = 0, first = 0;
            const std::vector<float> sound = testmovies::audioOnTimeLine(path, 0, &rate, &first);
            ASSERT_EQ(rate, 48000);
            EXPECT_NEAR(double(sound.size()) / rate, frames / 30.0, 0.15);
            float peak = 0;
            for (size_t i = sound.size() / 4; i < sound.size() * 3 / 4; ++i)
                peak = std::max(peak, std::abs(sound[i]));
            EXPECT_GT(peak, 0.4);
        }
    }
    QTemporaryDir folder;
    EXPECT_FALSE(MovieWriter::finishInterrupted(folder.filePath(QStringLiteral("none.mov"))));
}

TEST(MovieWriter, AFullDiskStopsTheWritingAndKeepsWhatWasWrittenPlayable)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("starved.mov"));
    const QByteArray said = runChild(QStringLiteral("starved-movie"), path);
    ASSERT_TRUE(said.startsWith("FAILED ")) << said.data();
    const int written = said.mid(7).trimmed().toInt();
    ASSERT_GT(written, 60);
    auto movie = MovieFile::open(path);
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movie->isPlayable());
    const int frames = framesIn(path);
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, written);
}

namespace {

struct Box {
    QByteArray type;
    qint64 at = 0, size = 0;
};

// The file's top-level boxes, as far as they are whole.
std::vector<Box> boxesOf(const QString &path)
{
    QFile file(path);
    std::vector<Box> boxes;
    if (!file.open(QIODevice::ReadOnly))
        return boxes;
    const QByteArray data = file.readAll();
    for (qint64 at = 0; at + 8 <= data.size();) {
        const auto *head = reinterpret_cast<const unsigned char *>(data.constData() + at);
        const qint64 size = qint64(head[0]) << 24 | head[1] << 16 | head[2] << 8 | head[3];
        if (size < 8 || at + size > data.size())
            break;
        boxes.push_back({data.mid(at + 4, 4), at, size});
        at += size;
    }
    return boxes;
}

} // namespace

// The disk fills up after a few fragments, in the middle of the next fragment's header, of its samples' box
// header or of its samples: the movie kept opens and plays every fragment that was whole, and no more.
TEST(MovieWriter, AFullDiskInAnyPartOfAFragmentKeepsTheFragmentsBeforeItPlayable)
{
    // Where the boxes of the frames the starved writer makes lie, from a writer with room for them all.
    QTemporaryDir folder;
    const QString roomy = folder.filePath(QStringLiteral("roomy.mov"));
    std::vector<Box> fragments; // each fragment's header, with its samples' box after it
    {
        auto writer = MovieWriter::create(roomy, smallVideo(), {});
        ASSERT_TRUE(writer);
        for (int frame = 0; frame < 130; ++frame)
            ASSERT_TRUE(writeNoiseFrames(*writer, frame, 1));
        for (const Box &box : boxesOf(roomy))
            if (box.type == "moof")
                fragments.push_back(box);
        ASSERT_GE(fragments.size(), 4u);
        // The movie up to the fourth fragment, as that writer had it on its disk.
        QFile file(roomy);
        QFile before(folder.filePath(QStringLiteral("before.mov")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly) && before.open(QIODevice::WriteOnly));
        before.write(file.read(fragments[3].at));
        writer->cancel();
    }
    const Box &cut = fragments[3];
    const int wholeFrames = framesIn(folder.filePath(QStringLiteral("before.mov")));
    ASSERT_GT(wholeFrames, 30);
    const struct {
        const char *where;
        qint64 room;
    } cases[] = {
        {"the fragment's header", cut.at + cut.size / 2},
        {"its samples' box header", cut.at + cut.size + 4},
        {"its samples", cut.at + cut.size + 5000},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.where);
        const QString path = folder.filePath(QStringLiteral("starved.mov"));
        QFile::remove(path);
        const QByteArray said = runChild(QStringLiteral("starved-at"), path, {QString::number(entry.room)});
        ASSERT_TRUE(said.startsWith("FAILED ")) << said.data();
        Error error;
        auto movie = MovieFile::open(path, &error);
        ASSERT_TRUE(movie) << error.localizedDescription().toStdString();
        EXPECT_TRUE(movie->isPlayable());
        EXPECT_EQ(QFileInfo(path).size(), cut.at);
        EXPECT_EQ(framesIn(path), wholeFrames);
    }
    // A writer whose program ended in the middle of that header leaves a movie that is taken up whole.
    const QString killed = folder.filePath(QStringLiteral("before.mov"));
    {
        QFile file(killed);
        ASSERT_TRUE(file.open(QIODevice::Append));
        QByteArray header(int(cut.size / 2), '\0');
        qToBigEndian(quint32(cut.size), header.data());
        header.replace(4, 4, "moof");
        file.write(header);
    }
    QString repairError;
    ASSERT_TRUE(MovieWriter::finishInterrupted(killed, &repairError)) << repairError.toStdString();
    EXPECT_EQ(framesIn(killed), wholeFrames);
}

TEST(MovieWriter, SoundIsPlacedAtTheTimeItsBuffersGiveOverAGapOrAnOverlap)
{
    const struct {
        const char *what;
        double secondStart; // the second tone's time; the first lasts a second from its start
        double loudAt, silentAt;
        double length;
        double firstStart = 0;
    } cases[] = {
        {"a gap", 2.0, 2.5, 1.5, 3.0},
        {"an overlap", 0.5, 1.25, 1.75, 1.5},
        {"a buffer a few samples late", 1.0001, 1.5, -1, 2.0},
        // A loopback nobody played into hands its first sound over late: the track still begins with
        // the movie, silent until then.
        {"sound that begins late", 2.5, 2.0, 1.0, 3.5, 1.5},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.what);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("gap.mov"));
        auto writer = MovieWriter::create(path, smallVideo(), {{48000, 2, QStringLiteral("lpcm")}});
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writeNoiseFrames(*writer, 0, 90));
        writeTone(*writer, 0, 440, 48000, 1.0, qint64(entry.firstStart * 1e9));
        writeTone(*writer, 0, 440, 48000, 1.0, qint64(entry.secondStart * 1e9));
        ASSERT_TRUE(writer->finish());
        double rate = 0, first = 0;
        const std::vector<float> sound = testmovies::audioOnTimeLine(path, 0, &rate, &first);
        ASSERT_EQ(rate, 48000);
        EXPECT_NEAR(first, 0.0, 0.001);
        EXPECT_NEAR(double(sound.size()) / rate, entry.length, 0.03);
        const auto peakAround = [&](double seconds) {
            float peak = 0;
            for (qint64 i = qint64((seconds - first - 0.01) * rate);
                 i < qint64((seconds - first + 0.01) * rate); ++i)
                if (i >= 0 && i < qint64(sound.size()))
                    peak = std::max(peak, std::abs(sound[size_t(i)]));
            return peak;
        };
        EXPECT_GT(peakAround(entry.loudAt), 0.4);
        if (entry.silentAt >= 0) {
            EXPECT_LT(peakAround(entry.silentAt), 0.01);
        }
    }
}

namespace {

// The most frames from one key frame to the next in the movie's picture, as ffprobe reads its packets.
int longestKeyFrameDistance(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("packet=flags"),
                   QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!ffprobe.waitForFinished(60000))
        return -1;
    int longest = 0, since = -1;
    for (const QByteArray &flags : ffprobe.readAllStandardOutput().split('\n')) {
        if (flags.isEmpty())
            continue;
        since = flags.startsWith('K') ? 0 : since < 0 ? -1 : since + 1;
        longest = std::max(longest, since + 1);
    }
    return longest;
}

} // namespace

TEST(MovieWriter, AnAacTrackAPictureAtItsBitRateAndTheMoviesMetadataSurviveFinishing)
{
    const struct {
        QSize size;
        int bitRate;
        int channels;
        int sampleRate;
        MovieWriter::Metadata metadata;
        QMap<QString, QString> tags; // those of the movie's own, as a reader finds them
    } cases[] = {
        {{640, 480},
         3102720,
         2,
         48000,
         {{QStringLiteral("location"), QStringLiteral("+48.8577+002.2950/")},
          {QStringLiteral("model"), QStringLiteral("Test Board 3")}},
         {{QStringLiteral("location"), QStringLiteral("+48.8577+002.2950/")},
          {QStringLiteral("model"), QStringLiteral("Test Board 3")}}},
        // An item without a value is left out rather than written empty.
        {{480, 360},
         699840,
         1,
         44100,
         {{QStringLiteral("location"), QString()}, {QStringLiteral("model"), QStringLiteral("Board")}},
         {{QStringLiteral("model"), QStringLiteral("Board")}}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.bitRate);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("aac.mov"));
        MovieWriter::VideoSettings video;
        video.width = entry.size.width();
        video.height = entry.size.height();
        video.bitRate = entry.bitRate;
        video.keyFrameInterval = 30;
        QString error;
        auto writer = MovieWriter::create(
            path, video, {{entry.sampleRate, entry.channels, QStringLiteral("aac"), 64000 * entry.channels}},
            entry.metadata, &error);
        ASSERT_TRUE(writer) << error.toStdString();
        // Noise, which no encoder makes smaller than its bit rate allows.
        ASSERT_TRUE(writeNoiseFrames(*writer, 0, 150, entry.size));
        const int block = 1024;
        std::vector<std::vector<float>> planes(size_t(entry.channels), std::vector<float>(block));
        std::vector<const float *> channels;
        for (const auto &plane : planes)
            channels.push_back(plane.data());
        quint32 seed = 99;
        for (int done = 0; done < 5 * entry.sampleRate; done += block) {
            for (auto &plane : planes)
                for (float &sample : plane)
                    sample = float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1 << 24) - 0.5f;
            ASSERT_TRUE(writer->appendAudio(0, channels.data(), block,
                                            qint64(done) * 1000000000LL / entry.sampleRate));
        }
        ASSERT_TRUE(writer->finish());

        const testsupport::ProbedMovie movie = testsupport::probeMovie(path);
        ASSERT_TRUE(movie.error.isEmpty()) << movie.error.toStdString();
        const auto &picture = movie.picture, &sound = movie.sound;
        ASSERT_TRUE(picture && sound);
        EXPECT_EQ(picture->codec, QStringLiteral("h264"));
        EXPECT_NEAR(double(picture->bitRate), entry.bitRate, entry.bitRate * 0.2);
        EXPECT_LE(longestKeyFrameDistance(path), 30);
        EXPECT_EQ(sound->codec, QStringLiteral("aac"));
        EXPECT_EQ(sound->sampleRate, entry.sampleRate);
        EXPECT_EQ(sound->channels, entry.channels);
        EXPECT_NEAR(double(sound->bitRate), 64000.0 * entry.channels, 64000.0 * entry.channels * 0.1);
        EXPECT_NEAR(sound->seconds, picture->seconds, 0.1);
        QMap<QString, QString> own = movie.tags;
        for (const char *muxers : {"major_brand", "minor_version", "compatible_brands", "encoder"})
            own.remove(QString::fromLatin1(muxers));
        EXPECT_EQ(own, entry.tags);
    }
}

TEST(MovieWriter, AnAacTrackBeginsWithTheMovieAndKeepsItsBuffersAtTheirTimes)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("gap.mov"));
    auto writer = MovieWriter::create(path, smallVideo(), {{48000, 2, QStringLiteral("aac"), 128000}});
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writeNoiseFrames(*writer, 0, 90));
    // A second of tone, a second's gap, a second of tone.
    writeTone(*writer, 0, 440, 48000, 1.0, 0);
    writeTone(*writer, 0, 440, 48000, 1.0, 2000000000LL);
    ASSERT_TRUE(writer->finish());
    double rate = 0, first = 0;
    const std::vector<float> sound = testmovies::audioOnTimeLine(path, 0, &rate, &first);
    ASSERT_EQ(rate, 48000);
    EXPECT_NEAR(first, 0.0, 0.001);
    EXPECT_NEAR(double(sound.size()) / rate, 3.0, 0.05);
    const auto peakAround = [&](double seconds) {
        float peak = 0;
        for (qint64 i = qint64((seconds - first - 0.01) * rate); i < qint64((seconds - first + 0.01) * rate);
             ++i)
            if (i >= 0 && i < qint64(sound.size()))
                peak = std::max(peak, std::abs(sound[size_t(i)]));
        return peak;
    };
    EXPECT_GT(peakAround(0.5), 0.4);
    EXPECT_LT(peakAround(1.5), 0.01);
    EXPECT_GT(peakAround(2.5), 0.4);
    // The tone starts where it was given, not a codec frame later.
    const qint64 onset =
        std::find_if(sound.begin(), sound.end(), [](float v) { return std::abs(v) > 0.05f; }) - sound.begin();
    EXPECT_LT(double(onset) / rate, 0.005);
}
