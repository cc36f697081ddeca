// The full-screen capture as the main application asks for it: over the link to the real helper program,
// on a two-monitor X server of the test's own, chosen with real pointer and key input.
#include "Helper/HelperProgramFixture.h"
#include "Helper/RKHelperKeys.h"
#include "Platform/IPC/IpcSharedMemory.h"
#include "Platform/WindowServer/WindowServer.h"
#include "support/KeyboardPresser.h"
#include "support/XvfbServer.h"

#include <QBuffer>
#include <QImageReader>

namespace O = RKCaptureProcessOwner;

namespace {

// X key codes of the server's default keymap.
constexpr int kXReturn = 36;
constexpr int kXEscape = 9;
constexpr int kXKeypadEnter = 104;
constexpr uint32_t kControlKeysym = 0xffe3;

const QRgb kMainColour = qRgb(220, 40, 40);
const QRgb kSecondColour = qRgb(40, 60, 220);

// The PNG as the main application takes it: in memory shared over the link, or as plain bytes.
QImage decoded(const QVariant &data)
{
    const auto shared = data.value<std::shared_ptr<const platform::IpcSharedMemory>>();
    QByteArray bytes = shared ? QByteArray(shared->data(), shared->size()) : data.toByteArray();
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    return reader.read();
}

class FullScreenCaptureProgram : public HelperProgram {
protected:
    // The main display on the left, a shorter one to its right; each filled by a window of its colour.
    void startTwoMonitors()
    {
        mX = testsupport::XvfbServer::start({QSize(2560, 800), true});
        ASSERT_TRUE(mX);
        ASSERT_TRUE(mX->setMonitors({{QStringLiteral("main"), QRect(0, 0, 1280, 800), true},
                                     {QStringLiteral("second"), QRect(1280, 0, 1280, 600), false}}));
        fill(QRect(0, 0, 1280, 800), kMainColour);
        fill(QRect(1280, 0, 1280, 600), kSecondColour);
        mScreen = platform::WindowServer::connect(mX->displayName());
        ASSERT_TRUE(mScreen);
        mX->movePointer(QPoint(640, 400));
    }
    void fill(QRect rect, QRgb colour)
    {
        testsupport::XvfbServer::Window window;
        window.rect = rect;
        window.pixel = [colour](int, int) { return colour; };
        window.overrideRedirect = true;
        ASSERT_NE(mX->createWindow(window), 0u);
    }

    void linkHelper()
    {
        startHelper(mX->displayName());
        mHelper = connectToHelper();
        ASSERT_TRUE(mHelper);
        ASSERT_TRUE(mHelper->call(P::parentAppDidLaunch).ok);
    }
    void requestFullScreenCapture()
    {
        const QVariantMap settings{{kShowFlashLight, 0}, {kPlayClickSound, 0}, {kCaptureMousePointer, 0}};
        ASSERT_TRUE(mHelper->call(P::startCaptureWithId, {6, settings}).ok);
    }

    // Another client can take the keyboard and the pointer: nothing of the helper's holds them.
    bool othersCanGrab() const
    {
        const bool keyboard = mX->grabKeyboard();
        const bool pointer = mX->grabPointer();
        mX->ungrabKeyboard();
        mX->ungrabPointer();
        return keyboard && pointer;
    }
    QRgb screenPixel(QPoint point) const
    {
        const QImage picture = mScreen->displayImage(QRectF(point, QSizeF(1, 1)));
        return picture.isNull() ? 0 : picture.pixel(0, 0);
    }
    // The overlay dims what it does not light up.
    static bool dimmed(QRgb pixel, QRgb colour)
    {
        return qRed(pixel) < qRed(colour) * 3 / 4 || qBlue(pixel) < qBlue(colour) * 3 / 4;
    }

    // The overlay is up: it holds the input and dims the display the pointer is not on.
    bool overlayIsUp(QPoint away, QRgb awayColour)
    {
        return testsupport::spinUntil(
            [&] {
                if (mX->grabKeyboard()) {
                    mX->ungrabKeyboard();
                    return false;
                }
                return dimmed(screenPixel(away), awayColour);
            },
            20000);
    }
    // Moves the pointer onto a display and waits until the overlay lights that display up.
    bool pointAt(QPoint point, QRgb colour)
    {
        mX->movePointer(point);
        return testsupport::spinUntil([&] { return screenPixel(point + QPoint(40, 40)) == colour; }, 10000);
    }
    void click()
    {
        mX->pressButton(1, true);
        mX->pressButton(1, false);
    }
    void press(int keycode)
    {
        mX->pressKey(keycode, true);
        mX->pressKey(keycode, false);
    }

    // The command panel stands over the middle of a display that was just chosen.
    bool commandPanelOn(QPoint middle, QRgb colour)
    {
        return testsupport::spinUntil([&] { return screenPixel(middle) != colour; }, 10000);
    }

    // The picture of the one result the capture ends with; null when it ends otherwise.
    QImage capturedPicture()
    {
        if (!testsupport::spinUntil([&] { return !owner.callsOf(O::captureDidEndWithInfo).isEmpty(); },
                                    20000))
            return QImage();
        const QVariantList results =
            owner.callsOf(O::captureDidEndWithInfo).first().arguments.value(0).toList();
        return results.size() == 1 ? decoded(results.first().toMap().value(kCapturedImage)) : QImage();
    }

    std::unique_ptr<testsupport::XvfbServer> mX;
    std::shared_ptr<platform::WindowServer> mScreen;
    std::shared_ptr<platform::IpcConnection> mHelper;
};

} // namespace

// Both displays chosen by clicking them: one picture of the displays as arranged, transparent where the
// shorter display leaves a gap, at scale 1; and the desktop's input is free again afterwards.
TEST_F(FullScreenCaptureProgram, TwoChosenDisplaysAreCapturedAsArranged)
{
    startTwoMonitors();
    linkHelper();
    requestFullScreenCapture();
    ASSERT_TRUE(overlayIsUp(QPoint(1900, 300), kSecondColour));
    // The highlight follows the pointer there and back before anything is chosen.
    ASSERT_TRUE(pointAt(QPoint(1900, 300), kSecondColour));
    ASSERT_TRUE(pointAt(QPoint(640, 400), kMainColour));
    click();
    // Taken where it was made: the helper reads a click's place as it handles it.
    ASSERT_TRUE(commandPanelOn(QPoint(640, 400), kMainColour));
    ASSERT_TRUE(pointAt(QPoint(1900, 300), kSecondColour));
    click();
    ASSERT_TRUE(commandPanelOn(QPoint(1920, 300), kSecondColour));
    // Both are lit once chosen, wherever the pointer is.
    ASSERT_TRUE(testsupport::spinUntil([&] { return screenPixel(QPoint(700, 450)) == kMainColour; }, 10000));
    press(kXReturn);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return !owner.callsOf(O::captureDidEndWithInfo).isEmpty(); }, 20000));

    const QVariantList results = owner.callsOf(O::captureDidEndWithInfo).first().arguments.value(0).toList();
    ASSERT_EQ(results.size(), 1);
    const QVariantMap result = results.first().toMap();
    EXPECT_EQ(result.value(kImageScale).typeId(), QMetaType::Float);
    EXPECT_EQ(result.value(kImageScale).toFloat(), 1.0f);
    const QImage picture = decoded(result.value(kCapturedImage));
    ASSERT_EQ(picture.size(), QSize(2560, 800));
    const struct {
        QPoint point;
        QRgb colour;
    } probes[] = {{{10, 300}, kMainColour},         {{1270, 790}, kMainColour},
                  {{1290, 10}, kSecondColour},      {{2550, 590}, kSecondColour},
                  {{1290, 610}, qRgba(0, 0, 0, 0)}, {{2550, 790}, qRgba(0, 0, 0, 0)}};
    for (const auto &probe : probes)
        EXPECT_EQ(picture.pixel(probe.point), probe.colour) << probe.point.x() << "," << probe.point.y();
    EXPECT_TRUE(testsupport::spinUntil([&] { return othersCanGrab(); }));
    EXPECT_TRUE(owner.callsOf(O::captureDidCancelled).isEmpty());
}

// The choice ended by a key just as the pointer reaches the other display: the overlay, which moves the
// keyboard to the display under the pointer, is still taking it there when the key comes, and the key
// captures what was chosen. Each way, on the same helper: a capture lost on the way ends it.
TEST_F(FullScreenCaptureProgram, AKeyPressedAsThePointerReachesAnotherDisplayCapturesTheChoice)
{
    startTwoMonitors();
    linkHelper();
    const struct {
        const char *name;
        int keycode;
    } endings[] = {{"Return", kXReturn}, {"keypad Enter", kXKeypadEnter}};
    qsizetype captures = 0;
    for (const auto &ending : endings) {
        SCOPED_TRACE(ending.name);
        requestFullScreenCapture();
        ASSERT_TRUE(overlayIsUp(QPoint(1900, 300), kSecondColour));
        ASSERT_TRUE(pointAt(QPoint(640, 400), kMainColour));
        click();
        ASSERT_TRUE(commandPanelOn(QPoint(640, 400), kMainColour));
        mX->movePointer(QPoint(1900, 300));
        press(ending.keycode);
        ++captures;
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return owner.callsOf(O::captureDidEndWithInfo).size() == captures; }, 20000));
        const QVariantList results =
            owner.callsOf(O::captureDidEndWithInfo).last().arguments.value(0).toList();
        ASSERT_EQ(results.size(), 1);
        const QImage picture = decoded(results.first().toMap().value(kCapturedImage));
        ASSERT_EQ(picture.size(), QSize(1280, 800));
        EXPECT_EQ(picture.pixel(640, 700), kMainColour);
        EXPECT_TRUE(testsupport::spinUntil([&] { return othersCanGrab(); }));
        mX->movePointer(QPoint(640, 400));
    }
    EXPECT_TRUE(owner.callsOf(O::captureDidCancelled).isEmpty());
}

// One display chosen: the picture is that display alone.
TEST_F(FullScreenCaptureProgram, OneChosenDisplayIsCapturedAlone)
{
    startTwoMonitors();
    linkHelper();
    requestFullScreenCapture();
    ASSERT_TRUE(overlayIsUp(QPoint(1900, 300), kSecondColour));
    ASSERT_TRUE(pointAt(QPoint(1900, 300), kSecondColour));
    click();
    press(kXReturn);
    const QImage picture = capturedPicture();
    ASSERT_EQ(picture.size(), QSize(1280, 600));
    EXPECT_EQ(picture.pixel(5, 5), kSecondColour);
    EXPECT_EQ(picture.pixel(1275, 595), kSecondColour);
}

// The command panel stands centred on a chosen display; its click captures although the overlay holds the
// pointer.
TEST_F(FullScreenCaptureProgram, TheCommandPanelCapturesTheChosenDisplays)
{
    startTwoMonitors();
    linkHelper();
    requestFullScreenCapture();
    ASSERT_TRUE(overlayIsUp(QPoint(1900, 300), kSecondColour));
    ASSERT_TRUE(pointAt(QPoint(1900, 300), kSecondColour));
    ASSERT_TRUE(pointAt(QPoint(200, 200), kMainColour));
    click();
    // The panel appears over the display's middle.
    ASSERT_TRUE(testsupport::spinUntil([&] { return screenPixel(QPoint(640, 400)) != kMainColour; }, 10000));
    // Far from the first click, so no double click with it however soon it comes.
    mX->movePointer(QPoint(640, 400));
    click();
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return !owner.callsOf(O::captureDidEndWithInfo).isEmpty(); }, 20000));
    const QVariantList results = owner.callsOf(O::captureDidEndWithInfo).first().arguments.value(0).toList();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(decoded(results.first().toMap().value(kCapturedImage)).size(), QSize(1280, 800));
    EXPECT_TRUE(testsupport::spinUntil([&] { return othersCanGrab(); }));
}

// A chosen display's close box, half a box in from its top-left corner, takes it back; Command-Z brings
// it back with its close box, since the pointer is over it; the picture is then that display's. (The
// second display: the first connection's callout stands in the main display's corner.)
TEST_F(FullScreenCaptureProgram, TheCloseBoxTakesADisplayBackAndCommandZBringsItBack)
{
    startTwoMonitors();
    linkHelper();
    requestFullScreenCapture();
    // The pointer starts on the main display, which the overlay may light at once: the other one is dimmed.
    ASSERT_TRUE(overlayIsUp(QPoint(1900, 300), kSecondColour));
    ASSERT_TRUE(pointAt(QPoint(1500, 200), kSecondColour));
    const QPoint closeBox(1280 + 12, 12);
    const QPoint inside(1500, 200);
    const auto closeBoxShown = [&] {
        return screenPixel(inside) == kSecondColour && screenPixel(closeBox) != kSecondColour &&
               !dimmed(screenPixel(closeBox), kSecondColour);
    };
    EXPECT_FALSE(closeBoxShown());
    click();
    // The click is read where the pointer is when the helper handles it: the pointer stays until then.
    ASSERT_TRUE(testsupport::spinUntil(closeBoxShown, 10000));
    // Far from the first click, so no double click with it however soon it comes.
    mX->movePointer(closeBox);
    click();
    // Taken back and not under a new highlight until the pointer moves: the display is dimmed again.
    ASSERT_TRUE(testsupport::spinUntil([&] { return dimmed(screenPixel(inside), kSecondColour); }, 10000));

    ASSERT_TRUE(testsupport::pressKeys(mX->displayName(), {kControlKeysym, 'z'}));
    ASSERT_TRUE(testsupport::spinUntil(closeBoxShown, 10000));
    press(kXReturn);
    const QImage picture = capturedPicture();
    ASSERT_EQ(picture.size(), QSize(1280, 600));
    EXPECT_EQ(picture.pixel(12, 12), kSecondColour); // neither the close box nor the overlay
    EXPECT_TRUE(testsupport::spinUntil([&] { return othersCanGrab(); }));
}

// Every way a capture ends without a picture gives the keyboard and the pointer back: Escape (with the
// cancel callback) and a new request that abandons it (here one without a tool, which is refused).
TEST_F(FullScreenCaptureProgram, TheOverlaysGrabsAreGivenBackOnEveryWayOut)
{
    startTwoMonitors();
    linkHelper();
    ASSERT_TRUE(othersCanGrab());

    requestFullScreenCapture();
    ASSERT_TRUE(overlayIsUp(QPoint(1900, 300), kSecondColour));
    EXPECT_FALSE(mX->grabPointer());
    press(kXEscape);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return owner.callsOf(O::captureDidCancelled).size() == 1; }, 20000));
    EXPECT_TRUE(testsupport::spinUntil([&] { return othersCanGrab(); }));
    // The overlay is gone from the screen too.
    EXPECT_TRUE(testsupport::spinUntil([&] { return screenPixel(QPoint(1900, 300)) == kSecondColour; }));

    requestFullScreenCapture();
    ASSERT_TRUE(overlayIsUp(QPoint(1900, 300), kSecondColour));
    ASSERT_TRUE(mHelper->call(P::startCaptureWithId, {0, QVariantMap()}).ok);
    EXPECT_TRUE(testsupport::spinUntil([&] { return othersCanGrab(); }));
    EXPECT_TRUE(testsupport::spinUntil([&] { return owner.callsOf(O::captureDidCancelled).size() == 2; }));
    EXPECT_TRUE(owner.callsOf(O::captureDidEndWithInfo).isEmpty());

    // The helper dying in the middle of a capture: the X server gives the input back.
    requestFullScreenCapture();
    ASSERT_TRUE(overlayIsUp(QPoint(1900, 300), kSecondColour));
    mProcesses.back()->kill();
    mProcesses.back()->waitForFinished(5000);
    EXPECT_TRUE(testsupport::spinUntil([&] { return othersCanGrab(); }));
}

// With a single display there is nothing to choose: it is captured at once.
TEST_F(FullScreenCaptureProgram, ASingleDisplayIsCapturedAtOnce)
{
    mX = testsupport::XvfbServer::start({QSize(1024, 768), true});
    ASSERT_TRUE(mX);
    fill(QRect(0, 0, 1024, 768), kMainColour);
    linkHelper();
    requestFullScreenCapture();
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return !owner.callsOf(O::captureDidEndWithInfo).isEmpty(); }, 20000));
    const QVariantList results = owner.callsOf(O::captureDidEndWithInfo).first().arguments.value(0).toList();
    ASSERT_EQ(results.size(), 1);
    const QImage picture = decoded(results.first().toMap().value(kCapturedImage));
    ASSERT_EQ(picture.size(), QSize(1024, 768));
    EXPECT_EQ(picture.pixel(512, 384), kMainColour);
}

// The menu capture asked for from the main application's own window, which hides itself for it: the tool
// waits, armed, for a menu to be opened; Escape pressed then gives the capture up, so that the main
// application shows its window again instead of leaving it hidden.
TEST_F(FullScreenCaptureProgram, EscapeGivesUpAnArmedMenuCapture)
{
    mX = testsupport::XvfbServer::start({QSize(1024, 768), true});
    ASSERT_TRUE(mX);
    fill(QRect(0, 0, 1024, 768), kMainColour);
    linkHelper();
    QList<uint32_t> before;
    for (const auto &[window, frame] : mX->viewableTopLevelWindows())
        before.append(window);
    ASSERT_TRUE(mHelper->call(P::startCaptureWithId, {7, QVariantMap{{kPlayClickSound, 0}}}).ok);
    // Armed: its hint stands on the screen, and nothing of the helper's holds the keyboard.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            for (const auto &[window, frame] : mX->viewableTopLevelWindows())
                if (!before.contains(window))
                    return true;
            return false;
        },
        20000))
        << "no hint came up";
    ASSERT_TRUE(othersCanGrab());
    press(kXEscape);
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return !owner.callsOf(O::captureDidCancelled).isEmpty(); }, 20000));
    EXPECT_TRUE(owner.callsOf(O::captureDidEndWithInfo).isEmpty());
}
