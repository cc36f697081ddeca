#include "Platform/Media/MovieWriter.h"
#include "Platform/Media/MovieFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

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
