/*
 * Runs RKAVScreenReader against a virtual X display of 640 by 480 pixels showing one window with a
 * known pattern. The fixture connects to the display and makes that connection the shared one,
 * which has to happen before a reader is made. The reader hands frames to a FrameCollector, which
 * copies them under a lock because they come from the grabbing thread. The tests wait on its frame
 * count, stop the reader, and then check the pictures, their times, the pointer, dropped
 * duplicates and a display that disappears.
 */
#include "Helper/VideoRecorder/RKAVScreenReader.h"

#include "Platform/WindowServer/WindowServer.h"

#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

constexpr qint64 kMillisecond = 1000000;

// Notes which of the two callbacks was used last, which tells area recording from follow-mouse
// recording.
class FrameCollector : public RKVideoCreator {
public:
    void didCaptureVideoFrame(const RKVideoSample &frame) override { keep(frame, false); }
    void didCaptureVideoFrameWithFollowMouseCursor(const RKVideoSample &frame) override { keep(frame, true); }
    std::vector<RKVideoSample> frames() const
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mFrames;
    }
    size_t count() const
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mFrames.size();
    }
    // Takes no lock, so it is read after the reader has stopped.
    bool followMouse() const { return mFollowMouse; }

private:
    void keep(const RKVideoSample &frame, bool followMouse)
    {
        std::lock_guard<std::mutex> guard(mLock);
        // A deep copy, so the kept picture does not change if the frame's pixel memory is used
        // again.
        mFrames.push_back({frame.image.copy(), frame.presentationTime});
        mFollowMouse = followMouse;
    }
    mutable std::mutex mLock;
    std::vector<RKVideoSample> mFrames;
    bool mFollowMouse = false;
};

class ScreenReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mX = testsupport::XvfbServer::start({QSize(640, 480), true});
        ASSERT_TRUE(mX);
        mServer = platform::WindowServer::connect(mX->displayName());
        ASSERT_TRUE(mServer);
        platform::WindowServer::setShared(mServer);
        testsupport::XvfbServer::Window window;
        window.rect = QRect(100, 80, 200, 150);
        window.pixel = [](int x, int y) { return testsupport::patternPixel(x, y, 3); };
        // Keeps a window manager from moving or framing the window, so its pixels stay where the
        // tests expect them.
        window.overrideRedirect = true;
        ASSERT_NE(mX->createWindow(window), 0u);
        mX->movePointer(QPoint(600, 20)); // away from the area
        mX->sync();
    }
    // Clears the shared pointer so the next test cannot pick up a connection to a display that is
    // gone.
    void TearDown() override { platform::WindowServer::setShared(nullptr); }

    // The area as the controller hands it: measured from the display's lower-left corner.
    static QVariantMap info(QRectF areaFromBottomLeft, int fps = 20)
    {
        return {{kRecordAreaInView, areaFromBottomLeft}, {kRecordFPS, fps}};
    }
    static bool showsPattern(const QImage &image, QPoint windowOffset)
    {
        // Checks a sample of the pixels, each seventh row and fifth column, and leaves out the top
        // byte, which is not part of the colour. windowOffset is where the image's top-left pixel
        // lies in the window.
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 5)
                if ((image.pixel(x, y) & 0xffffff) !=
                    (testsupport::patternPixel(x + windowOffset.x(), y + windowOffset.y(), 3) & 0xffffff))
                    return false;
        return true;
    }

    // Declared before mServer and so destroyed after it: the X server outlives the test's own
    // reference to the connection.
    std::unique_ptr<testsupport::XvfbServer> mX;
    std::shared_ptr<platform::WindowServer> mServer;
};

TEST_F(ScreenReaderTest, RecordsTheAreaMeasuredFromTheDisplaysLowerLeftCorner)
{
    // Root pixels (120, 100) to (220, 160): from the bottom of the 480-high display that is y = 320.
    auto reader = RKAVScreenReader::initWithInfo(info(QRectF(120, 320, 100, 60)));
    ASSERT_TRUE(reader);
    FrameCollector collector;
    reader->setCreator(&collector);
    reader->start();
    ASSERT_TRUE(testsupport::spinUntil([&] { return collector.count() >= 5; }, 10000));
    // The collector is declared after the reader and so destroyed first; the reader has to be
    // stopped before that.
    reader->stop();
    const std::vector<RKVideoSample> frames = collector.frames();
    EXPECT_FALSE(collector.followMouse());
    EXPECT_EQ(frames.front().image.size(), QSize(100, 60));
    // The area starts at root pixel (120, 100) and the window at (100, 80), hence the offset of 20
    // by 20.
    EXPECT_TRUE(showsPattern(frames.front().image, QPoint(20, 20)));
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_GT(frames[i].presentationTime, frames[i - 1].presentationTime);
    // Nothing after the stop.
    const size_t count = collector.count();
    // Frames would come from the grabbing thread at its own pace, with nothing after them to wait for: a
    // time of a few frames is the only witness.
    testsupport::spinUntil([] { return false; }, 200);
    EXPECT_EQ(collector.count(), count);
}

TEST_F(ScreenReaderTest, RefusesWhatCannotBeRecorded)
{
    EXPECT_FALSE(RKAVScreenReader::initWithInfo(info(QRectF(0, 0, 100, 100), 0)));
    EXPECT_FALSE(RKAVScreenReader::initWithInfo({{kRecordAreaInView, QRectF(0, 0, 10, 10)}}));
    QVariantMap unknownDisplay = info(QRectF(0, 0, 100, 100));
    unknownDisplay.insert(kReaderDisplayID, 12345);
    EXPECT_FALSE(RKAVScreenReader::initWithInfo(unknownDisplay));
}

TEST_F(ScreenReaderTest, APauseIsCutOutOfTheTimeLine)
{
    auto reader = RKAVScreenReader::initWithInfo(info(QRectF(120, 320, 100, 60), 20));
    ASSERT_TRUE(reader);
    FrameCollector collector;
    reader->setCreator(&collector);
    reader->start();
    // Two rounds, so the second pause is checked on a time line already shortened by the first.
    for (int pause = 0; pause < 2; ++pause) {
        const size_t before = collector.count();
        ASSERT_TRUE(testsupport::spinUntil([&] { return collector.count() >= before + 5; }, 10000));
        reader->pauseOrResumeRecording(1);
        // The pause's length is what is cut out of the time line: a time is this test's input.
        testsupport::spinUntil([] { return false; }, 600);
        reader->pauseOrResumeRecording(2);
    }
    const size_t resumed = collector.count();
    // Without frames after the last resume, the step across the second pause would not be
    // measured.
    ASSERT_TRUE(testsupport::spinUntil([&] { return collector.count() >= resumed + 5; }, 10000));
    reader->stop();
    const std::vector<RKVideoSample> frames = collector.frames();
    // No step between delivered frames is as long as a pause; grabs may run late on a busy machine, so a
    // step of a few intervals is allowed.
    qint64 longest = 0;
    for (size_t i = 1; i < frames.size(); ++i)
        longest = std::max(longest, frames[i].presentationTime - frames[i - 1].presentationTime);
    // At 20 frames a second a step is 50 ms, so 400 ms allows eight intervals and still lies below
    // the 600 ms pause.
    EXPECT_LT(longest, 400 * kMillisecond);
}

TEST_F(ScreenReaderTest, ThePointerIsDrawnOnlyWhenAsked)
{
    // Inside the recorded area, which covers x 120 to 219 and y 100 to 159; the fixture had put
    // the pointer outside it.
    mX->movePointer(QPoint(150, 120));
    mX->sync();
    for (const bool drawn : {false, true}) {
        QVariantMap readerInfo = info(QRectF(120, 320, 100, 60));
        readerInfo.insert(kCaptureMouseCursor, drawn);
        auto reader = RKAVScreenReader::initWithInfo(readerInfo);
        ASSERT_TRUE(reader);
        FrameCollector collector;
        reader->setCreator(&collector);
        reader->start();
        ASSERT_TRUE(testsupport::spinUntil([&] { return collector.count() >= 2; }, 10000));
        reader->stop();
        EXPECT_EQ(showsPattern(collector.frames().back().image, QPoint(20, 20)), !drawn) << drawn;
    }
}

TEST_F(ScreenReaderTest, UnchangedFramesAreDroppedWhenAsked)
{
    QVariantMap readerInfo = info(QRectF(120, 320, 100, 60), 30);
    readerInfo.insert(kRemoveDuplicateFrame, true);
    auto reader = RKAVScreenReader::initWithInfo(readerInfo);
    ASSERT_TRUE(reader);
    FrameCollector collector;
    reader->setCreator(&collector);
    reader->start();
    ASSERT_TRUE(testsupport::spinUntil([&] { return collector.count() >= 1; }, 10000));
    // A still screen gives nothing more while the grabs go on.
    const qint64 grabbed = reader->grabbedFrameCount();
    ASSERT_TRUE(testsupport::spinUntil([&] { return reader->grabbedFrameCount() >= grabbed + 10; }, 10000));
    EXPECT_EQ(collector.count(), 1u);
    testsupport::XvfbServer::Window cover;
    // Lies inside the recorded area and above the patterned window, so a later grab differs.
    cover.rect = QRect(130, 110, 30, 30);
    cover.pixel = [](int, int) { return qRgb(255, 0, 0); };
    cover.overrideRedirect = true;
    mX->createWindow(cover);
    mX->sync();
    EXPECT_TRUE(testsupport::spinUntil([&] { return collector.count() >= 2; }, 10000));
    reader->stop();
}

TEST_F(ScreenReaderTest, FollowingTheMouseGrabsTheWholeDisplay)
{
    QVariantMap readerInfo = info(QRectF(120, 160, 100, 60));
    readerInfo.insert(kFollowMouseCursor, true);
    auto reader = RKAVScreenReader::initWithInfo(readerInfo);
    ASSERT_TRUE(reader);
    FrameCollector collector;
    reader->setCreator(&collector);
    reader->start();
    ASSERT_TRUE(testsupport::spinUntil([&] { return collector.count() >= 1; }, 10000));
    reader->updateMouseToPoint(QPointF(10, 90));
    // The point becomes the area's origin and the size from the info is kept. The frames
    // themselves stay the full 640 by 480; cropping is left to whoever receives them.
    EXPECT_EQ(reader->captureRect(), QRectF(10, 90, 100, 60));
    reader->stop();
    EXPECT_TRUE(collector.followMouse());
    EXPECT_EQ(collector.frames().front().image.size(), QSize(640, 480));
}

TEST_F(ScreenReaderTest, ADisplayThatGoesAwayEndsTheRecordingWithAFailure)
{
    // Two monitors split the one X screen in half, so the recorded one can be removed while the
    // screen and its connection stay.
    ASSERT_TRUE(mX->setMonitors({{QStringLiteral("Left"), QRect(0, 0, 320, 480), true},
                                 {QStringLiteral("Right"), QRect(320, 0, 320, 480), false}}));
    platform::DisplayID right = 0;
    for (const platform::DisplayInfo &display : mServer->displays())
        if (display.name == QStringLiteral("Right"))
            right = display.displayID;
    ASSERT_NE(right, 0u);
    QVariantMap readerInfo = info(QRectF(10, 10, 100, 60));
    readerInfo.insert(kReaderDisplayID, qint64(right));
    auto reader = RKAVScreenReader::initWithInfo(readerInfo);
    ASSERT_TRUE(reader);
    bool failed = false;
    reader->setFailureHandler([&] { failed = true; });
    FrameCollector collector;
    reader->setCreator(&collector);
    reader->start();
    // Waits for a running recording first, so the failure comes from the loss of the display and
    // not from the start.
    ASSERT_TRUE(testsupport::spinUntil([&] { return collector.count() >= 2; }, 10000));
    ASSERT_TRUE(mX->run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("Right")}));
    EXPECT_TRUE(testsupport::spinUntil([&] { return failed; }, 10000));
    reader->stop();
}

} // namespace
