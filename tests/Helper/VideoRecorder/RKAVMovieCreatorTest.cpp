/*
 * Feeds RKAVMovieCreator from a fake screen reader and fake audio sources, then opens the movie it
 * wrote and checks its tracks. The creator connects itself to the fakes, and the tests push tones
 * and frames with chosen times through those connections, so no capture device or real clock is
 * involved. The last test checks only how RKAVVideoWriter cuts the follow-mouse area out of a
 * frame.
 */
#include "Helper/VideoRecorder/VideoReceiver/RKAVMovieCreator.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Media/MovieFile.h"

#include "support/MovieTracks.h"
#include "support/Tone.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr qint64 kSecond = 1000000000LL;

class FakeReader : public RKVideoSource {
public:
    void setCreator(RKVideoCreator *creator) override { mCreator = creator; }
    QRectF captureRect() const override { return mRect; }
    double scaleFactor() const override { return mScale; }

    RKVideoCreator *mCreator = nullptr;
    QRectF mRect;
    double mScale = 1.0;
};

class FakeRecorder : public RKAudioSource {
public:
    explicit FakeRecorder(int rate) : mRate(rate) {}
    void setReceiver(RKAudioWriter *receiver) override { mReceiver = receiver; }
    int sampleRate() const override { return mRate; }
    int channelCount() const override { return 1; }

    // Delivers a tone from the time for the duration, in blocks.
    void play(double frequency, qint64 from, double seconds)
    {
        testsupport::Tone tone;
        tone.frequency = frequency;
        tone.sampleRate = mRate;
        const int block = 1024;
        // Sends whole blocks, so the tone runs slightly past the requested time: 2.0 s at 48000 Hz
        // is 96000 frames, and 94 blocks of 1024 give 96256, or 2.005 s.
        for (int done = 0; done < int(seconds * mRate); done += block) {
            RKAudioSample buffer;
            buffer.sampleRate = mRate;
            buffer.channels.assign(1, std::vector<float>(block));
            for (float &sample : buffer.channels[0])
                sample = tone.next();
            // Counted from the start time and not added up block by block, so rounding does not
            // build up.
            buffer.presentationTime = from + qint64(done) * kSecond / mRate;
            if (mReceiver)
                mReceiver->didCaptureAudioFrame(buffer);
        }
    }

    int mRate;
    RKAudioWriter *mReceiver = nullptr;
};

// Sends frames spaced for 30 a second; the last of 45 is 44 / 30 = 1.467 s after the first. The
// reader must already have its creator.
void showFrames(FakeReader &reader, qint64 from, int count, QColor colour = Qt::darkCyan)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    for (int i = 0; i < count; ++i)
        reader.mCreator->didCaptureVideoFrame({image, from + qint64(i) * kSecond / 30});
}

TEST(RKAVMovieCreator, WritesVideoAndOneAudioTrackPerSourceInOrder)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Recording.mov"));
    FakeReader reader;
    FakeRecorder microphone(48000), computer(44100);
    auto creator = RKAVMovieCreator::initWithPath(path, QStringLiteral("avc1"), QSizeF(320.7, 240.2), &reader,
                                                  {&microphone, &computer}, QSizeF(320, 240), 30);
    ASSERT_TRUE(creator);
    EXPECT_EQ(reader.mCreator, creator.get());
    EXPECT_EQ(creator->audioWriterCount(), 2);
    creator->start();
    // The audio starts first: it starts the movie's time line.
    const qint64 clock = 5 * kSecond;
    microphone.play(440, clock, 2.0);
    computer.play(1000, clock, 2.0);
    // Video runs from 5.5 s to 7.0 s and audio from 5.0 s, so a movie of 2 s shows that its time
    // line starts with the audio.
    showFrames(reader, clock + kSecond / 2, 45);
    EXPECT_EQ(creator->recordStartTime(), clock);
    ASSERT_EQ(creator->stop(), 0);

    auto movie = platform::MovieFile::open(path);
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->tracks().size(), 3);
    EXPECT_EQ(movie->tracks()[0].size, QSize(320, 240)); // fractional points truncated
    EXPECT_NEAR(movie->duration().seconds(), 2.0, 0.05);
    double seconds = 0;
    // The index counts audio tracks in the order the sources were passed, and the two pitches tell
    // them apart.
    EXPECT_NEAR(testsupport::trackFrequency(path, 0, &seconds), 440.0, 2.0);
    EXPECT_NEAR(seconds, 2.0, 0.05);
    EXPECT_NEAR(testsupport::trackFrequency(path, 1, &seconds), 1000.0, 2.0);
}

TEST(RKAVMovieCreator, WithoutAudioSourcesOnlyTheVideoTrack)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Recording.mov"));
    FakeReader reader;
    auto creator = RKAVMovieCreator::initWithPath(path, QStringLiteral("avc1"), QSizeF(320, 240), &reader, {},
                                                  QSizeF(320, 240), 30);
    ASSERT_TRUE(creator);
    showFrames(reader, 0, 30);
    ASSERT_EQ(creator->stop(), 0);
    auto movie = platform::MovieFile::open(path);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->tracks().size(), 1);
}

TEST(RKAVMovieCreator, RefusesWhatCannotBeRecorded)
{
    QTemporaryDir folder;
    FakeReader reader;
    FakeRecorder silent(0);
    const QString path = folder.filePath(QStringLiteral("Recording.mov"));
    EXPECT_FALSE(
        RKAVMovieCreator::initWithPath(path, QStringLiteral("avc1"), QSizeF(320, 240), &reader, {}, {}, 0));
    EXPECT_FALSE(RKAVMovieCreator::initWithPath(path, QStringLiteral("avc1"), QSizeF(320, 240), &reader,
                                                {&silent}, {}, 30));
    EXPECT_FALSE(QFile::exists(path));
    // Another recording's file is left alone.
    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("x");
    other.close();
    EXPECT_FALSE(
        RKAVMovieCreator::initWithPath(path, QStringLiteral("avc1"), QSizeF(320, 240), &reader, {}, {}, 30));
    // Still the one byte written above: the refusal neither emptied nor replaced the file.
    EXPECT_EQ(QFileInfo(path).size(), 1);

    // A stop before anything arrived reports no movie and leaves no file.
    const QString empty = folder.filePath(QStringLiteral("Empty.mov"));
    auto creator =
        RKAVMovieCreator::initWithPath(empty, QStringLiteral("avc1"), QSizeF(320, 240), &reader, {}, {}, 30);
    ASSERT_TRUE(creator);
    EXPECT_EQ(creator->stop(), -1);
    EXPECT_FALSE(QFile::exists(empty));
}

TEST(RKAVVideoWriter, TheFollowMouseAreaSharesTheFramesPixelsAndStaysWithinIt)
{
    FakeReader reader;
    // The cropping needs no movie writer. The pointer is merely non-null and must not be followed.
    auto videoWriter =
        RKAVVideoWriter::initWithAssetWriter(reinterpret_cast<platform::MovieWriter *>(1), &reader);
    // A display 900 points high at scale 2: the frame is 1800 pixels high.
    QImage frame(2400, 1800, QImage::Format_RGB32);
    // Marks a pixel every 100 in both directions with its own colour, so one matching pixel pins
    // down the position: (200, 800) holds qRgb(2, 8, 7).
    for (int y = 0; y < frame.height(); y += 100)
        for (int x = 0; x < frame.width(); x += 100)
            frame.setPixel(x, y, qRgb(x / 100, y / 100, 7));
    reader.mScale = 2.0;
    // Here y is the area's lower edge, counted down from the top of the display. The top row is
    // (700 - 300) * 2 = 800 and the left column 100 * 2 = 200.
    reader.mRect = QRectF(100, 700, 400, 300);
    const QImage area = videoWriter->croppedPixelBufferFor(frame);
    ASSERT_EQ(area.size(), QSize(800, 600));
    EXPECT_EQ(area.pixel(0, 0), frame.pixel(200, 800));
    // constBits() is used because bits() would detach a shared image and so copy the pixels. An
    // RGB32 pixel takes 4 bytes.
    EXPECT_EQ(area.constBits(), frame.constBits() + 800 * frame.bytesPerLine() + 200 * 4); // no copy
    // An area reaching past the right and top edges is cut at the frame.
    reader.mRect = QRectF(1100, 350, 200, 400);
    // The rows would run from (350 - 400) * 2 = -100 to 700 and the columns from 2200 to 2600; the
    // frame cuts them to 700 rows and 200 columns.
    const QImage edge = videoWriter->croppedPixelBufferFor(frame);
    EXPECT_EQ(edge.size(), QSize(200, 700));
    EXPECT_EQ(edge.pixel(0, 100), frame.pixel(2200, 100));
    // Starts at column 10000 of a frame 2400 wide, so nothing is left and the result is a null
    // image.
    reader.mRect = QRectF(5000, 700, 100, 100);
    EXPECT_TRUE(videoWriter->croppedPixelBufferFor(frame).isNull());
}

} // namespace
