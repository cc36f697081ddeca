/*
 * Checks the viewer window's fixed look, when it repaints, how it takes a click and what its clear
 * background shows. The first tests use plain windows, one of them with a subclass that counts
 * paints. The last one needs a screen without a compositing manager, and compares the window's
 * content with a patterned window beneath it.
 */
#include "Helper/RKPixelViewerWindow.h"
#include "HelperScreenFixture.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QPaintEvent>

namespace {

class CountingWindow : public RKPixelViewerWindow {
public:
    using RKPixelViewerWindow::RKPixelViewerWindow;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Counted before the base class draws, so each paint event adds exactly one.
        ++paints;
        RKPixelViewerWindow::paintEvent(event);
    }
};

} // namespace

TEST(RKPixelViewerWindowTest, IsBorderlessWhateverStyleIsAskedFor)
{
    const int titledStyle = 1;
    RKPixelViewerWindow window(QRect(10, 10, 200, 100), titledStyle);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(window.forceDisplay());
    EXPECT_TRUE(window.isMovableByWindowBackground());
    EXPECT_EQ(window.geometry(), QRect(10, 10, 200, 100));
}

// Only a size change through setFrame redraws at once, whatever the display flag says.
TEST(RKPixelViewerWindowTest, ASizeChangeThroughSetFrameRedrawsAtOnce)
{
    // This test runs with no shared window server.
    platform::WindowServer::setShared(nullptr);
    CountingWindow window(QRect(10, 10, 200, 100));
    window.show();
    // Lets the paint caused by showing the window happen first, so that it is not counted below.
    testsupport::spinUntil([&] { return window.paints > 0; }, 1000);

    window.paints = 0;
    window.setFrame(QRect(10, 10, 220, 120), false, false);
    // No events are processed between the call and this check, so the paint must have happened
    // inside setFrame; one merely queued would leave the count at 0.
    EXPECT_EQ(window.paints, 1);
    EXPECT_FALSE(window.forceDisplay());

    window.paints = 0;
    window.setFrame(QRect(40, 40, 220, 120), false, false); // a move only
    EXPECT_EQ(window.paints, 0);
    window.resize(300, 200); // another way of resizing
    EXPECT_EQ(window.paints, 0);
    window.setTitle(QStringLiteral("3"));
    EXPECT_EQ(window.paints, 0);
}

TEST(RKPixelViewerWindowTest, AClickWithoutParentChangesNothing)
{
    RKPixelViewerWindow window(QRect(10, 10, 200, 100));
    window.show();
    // The two positions agree: (5, 5) in a window at (10, 10) is (15, 15) on the screen.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(15, 15), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(window.geometry(), QRect(10, 10, 200, 100));
    EXPECT_TRUE(window.isVisible());
    window.orderOutWindow();
    EXPECT_FALSE(window.isVisible());
}

using RKPixelViewerWindowScreenTest = HelperScreenFixture;

// Without a compositing manager the clear background shows the desktop as it was before the window came.
TEST_F(RKPixelViewerWindowScreenTest, WithoutACompositorTheBackgroundIsTheDesktopBelow)
{
    start();
    ASSERT_FALSE(mServer->hasCompositingManager());
    // The pattern has to be up before the viewer is shown, because the background is the desktop
    // as it was before that.
    patternWindow(QRect(0, 0, 1280, 800), 11);
    RKPixelViewerWindow window(QRect(100, 120, 80, 60));
    window.show();
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(80, 60));
    EXPECT_EQ(shown.pixel(0, 0), testsupport::patternPixel(100, 120, 11));
    // The pattern starts at the screen's origin, so the last pixel (79, 59) of a window at (100,
    // 120) matches pattern position (179, 179).
    EXPECT_EQ(shown.pixel(79, 59), testsupport::patternPixel(179, 179, 11));
}
