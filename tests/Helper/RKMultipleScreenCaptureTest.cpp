/*
 * Checks grabs of a display area and of a single window, with and without the pointer drawn in,
 * against windows filled with a known pixel pattern. Each test starts a screen, places windows and
 * the pointer at fixed positions, and compares the result pixel by pixel. The shared helper reads
 * the current pointer picture from the window server and looks for it in the capture, so the
 * pointer must stay where it was for the grab until the helper has run.
 */
#include "Helper/RKMultipleScreenCapture.h"
#include "HelperScreenFixture.h"

namespace {

class RKMultipleScreenCaptureTest : public HelperScreenFixture {
protected:
    // Checks that every opaque pixel of the pointer's picture lies in the capture with its hot spot on
    // the pointer, the capture's top-left corner being at origin (display space).
    void expectCursorAt(const QImage &capture, QPointF origin)
    {
        const platform::CursorImage cursor = mServer->cursorImage();
        ASSERT_FALSE(cursor.isNull());
        // With the pointer at (1500, 200), the origin at (1400, 100) and a hot spot of (4, 4),
        // say, the picture's corner falls at (96, 96) in the capture.
        const QPoint corner = (cursor.location - origin).toPoint() - cursor.hotSpot;
        int opaque = 0;
        for (int y = 0; y < cursor.image.height(); ++y) {
            for (int x = 0; x < cursor.image.width(); ++x) {
                const QRgb pixel = cursor.image.pixel(x, y);
                // Partly transparent pixels are blended with what lies below, so their colour in
                // the capture is not the picture's own.
                if (qAlpha(pixel) != 255)
                    continue;
                ++opaque;
                EXPECT_EQ(capture.pixel(corner + QPoint(x, y)), pixel) << x << "," << y;
            }
        }
        // Without this, a pointer picture with no opaque pixel would pass with nothing compared.
        EXPECT_GT(opaque, 0);
    }
};

} // namespace

TEST_F(RKMultipleScreenCaptureTest, DisplayRectanglesComeBackWithThePointerAtItsHotSpot)
{
    start(QSize(2560, 800));
    ASSERT_TRUE(mX->setMonitors({{QStringLiteral("main"), QRect(0, 0, 1280, 800), true},
                                 {QStringLiteral("second"), QRect(1280, 0, 1280, 800), false}}));
    patternWindow(QRect(1400, 100, 400, 300), 7);
    const QList<platform::DisplayInfo> displays = mServer->displays();
    ASSERT_EQ(displays.size(), 2);
    const RKMultipleScreenCapture grabber;
    // Display id 0 yields a null image.
    EXPECT_TRUE(grabber.getNSImageForDisplay(0, QRectF(0, 0, 10, 10), false).isNull());

    // The area is in the space shared by both displays, not relative to the second one, which
    // starts at x 1280.
    const QRectF area(1400, 100, 400, 300);
    mX->movePointer(QPoint(1500, 200));
    const QImage plain = grabber.getNSImageForDisplay(displays[1].displayID, area, false);
    ASSERT_EQ(plain.size(), QSize(400, 300));
    EXPECT_EQ(plain.pixel(100, 100), testsupport::patternPixel(100, 100, 7)); // no pointer in a plain grab
    const QImage withCursor = grabber.getNSImageForDisplay(displays[1].displayID, area, true);
    ASSERT_EQ(withCursor.size(), QSize(400, 300));
    expectCursorAt(withCursor, area.topLeft());
    // A spot well away from the pointer at (100, 100) still shows the window's pattern.
    EXPECT_EQ(withCursor.pixel(300, 250), testsupport::patternPixel(300, 250, 7));
}

TEST_F(RKMultipleScreenCaptureTest, WindowPicturesKeepTheirPixelsUnderCoverAndTakeThePointer)
{
    start();
    const uint32_t window = patternWindow(QRect(200, 150, 300, 200), 8);
    // Covers columns 50 to 149 and rows 30 to 129 of the window, which must not show up in its
    // picture.
    solidWindow(QRect(250, 180, 100, 100), qRgb(255, 0, 0));
    mX->movePointer(QPoint(260, 190));
    const RKMultipleScreenCapture grabber;
    double scale = 0;
    const platform::CIImage picture = grabber.cgWindowCreateImageForWindowListOption(
        platform::kWindowListOptionIncludingWindow, window, platform::kWindowImageDefault,
        QRectF(200, 150, 300, 200), false, &scale);
    EXPECT_EQ(scale, 1.0);
    // The picture starts at (0, 0), wherever the window stands on the screen.
    ASSERT_EQ(picture.extent(), QRectF(0, 0, 300, 200));
    const QImage pixels = picture.render(QRect(0, 0, 300, 200));
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x)
            wrong += pixels.pixel(x, y) != testsupport::patternPixel(x, y, 8);
    }
    EXPECT_EQ(wrong, 0);

    // The scale result is optional: null is passed for it here.
    const QImage withCursor =
        grabber
            .cgWindowCreateImageForWindowListOption(platform::kWindowListOptionIncludingWindow, window, 0,
                                                    QRectF(200, 150, 300, 200), true, nullptr)
            .render(QRect(0, 0, 300, 200));
    expectCursorAt(withCursor, QPointF(200, 150));
}

TEST_F(RKMultipleScreenCaptureTest, TheMouseLocationIsThePointerPicturesLowerLeftCorner)
{
    start(QSize(1024, 768));
    mX->movePointer(QPoint(100, 68));
    const platform::CursorImage cursor = mServer->cursorImage();
    ASSERT_FALSE(cursor.isNull());
    // The pointer is set with y down but reported with y up, so row 68 of 768 becomes 700. With a
    // hot spot of (4, 4) in a picture 24 high, the lower-left corner is (96, 680).
    const QPointF expected(100 - cursor.hotSpot.x(), (768 - 68) + cursor.hotSpot.y() - cursor.image.height());
    EXPECT_EQ(RKMultipleScreenCapture().getMouseLocation(), expected);
}
