/*
 * Checks the hint window in two ways. Most tests run in-process, reading window flags, child
 * geometry, mask and an off-screen rendering. Stacking, real clicks and keyboard activation need a
 * live display, so that scenario is a child routine registered by name, which the last test starts
 * under the same name.
 */
#include "Helper/RKToolTipWindow.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Undrawn pixels keep alpha 0 from the fill, so alpha tells panel from cut-off corner. IgnoreMask
// is not passed, so the widget's mask clips the result too.
QImage rendered(QWidget &window)
{
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// The child on the X server: a plain window with a hint window over it. A click in the hint gives the
// keyboard back to the window, and the hint's rounded corners show the window below, not the panel.
int clickTheHint()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    QWidget window;
    window.setWindowTitle(QStringLiteral("below"));
    window.setGeometry(100, 100, 400, 300);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(250, 250, 250));
    window.setPalette(palette);
    window.show();
    RKToolTipWindow hint(QRect(150, 150, 200, 60), 1 /* titled */);
    hint.setContentView(new QLabel(QStringLiteral("Press Space for window capture")));
    hint.setParentWindow(&window);
    hint.orderFront();
    // Showing is asynchronous: until both windows are exposed, a click or screen grab could miss
    // them.
    if (!testsupport::spinUntil([&] {
            return window.windowHandle() && window.windowHandle()->isExposed() && hint.windowHandle() &&
                   hint.windowHandle()->isExposed();
        })) {
        std::printf("the windows never showed\n");
        return 1;
    }
    int failures = 0;
    // Another window has the keyboard first.
    QWidget other;
    // Spans x 600 to 799, clear of the first window, which ends at 499, so neither window covers
    // the other.
    other.setGeometry(600, 100, 200, 200);
    other.show();
    other.activateWindow();
    // Without this wait the later check could pass merely because the first window was still
    // active.
    if (!testsupport::spinUntil([&] { return other.isActiveWindow(); })) {
        std::printf("the other window never became active\n");
        return 1;
    }
    testsupport::movePointerTo(display, hint.geometry().center());
    testsupport::pressPointerButton(display, 1, true);
    testsupport::pressPointerButton(display, 1, false);
    if (!testsupport::spinUntil([&] { return window.isActiveWindow(); })) {
        std::printf("a click in the hint did not make its parent window active\n");
        ++failures;
    }
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // The corner pixel (150, 150) lies over the window below, whose grey is 250, so a cut-away
    // corner reads well above 200.
    const QColor corner = screen.pixelColor(hint.geometry().topLeft());
    // Twenty pixels under the centre is (249, 199), still inside the hint, which ends at y 209,
    // but away from the vertically centred label text. Black at 70% over 250 gives about 75, and
    // unblended black gives 0, so both stay under 100.
    const QColor inside = screen.pixelColor(hint.geometry().center() + QPoint(0, 20));
    if (corner.lightness() < 200) {
        std::printf("the hint's corner is drawn (%s): its shape does not follow the rounded corners\n",
                    qPrintable(corner.name()));
        ++failures;
    }
    if (inside.lightness() > 100) {
        std::printf("the hint's panel is not dark (%s)\n", qPrintable(inside.name()));
        ++failures;
    }
    return failures;
}

// Initialising this constant does the registering, so it happens without any test calling it.
const bool kHintChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("click-hint"), clickTheHint);

} // namespace

TEST(RKToolTipWindow, AskedForATitledWindowItIsStillBorderlessAndTakesTheMouse)
{
    RKToolTipWindow hint(QRect(0, 0, 120, 40), 1 /* titled */);
    EXPECT_TRUE(hint.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(hint.windowFlags() & Qt::X11BypassWindowManagerHint);
    EXPECT_FALSE(hint.ignoresMouseEvents());
    EXPECT_DOUBLE_EQ(hint.windowOpacity(), 1.0);
}

TEST(RKToolTipWindow, TheContentViewFillsARoundedBlackPanelAtSeventyPerCent)
{
    RKToolTipWindow hint(QRect(0, 0, 120, 40));
    // Not deleted here: the hint becomes its parent, as checked below, and Qt deletes children
    // with their parent.
    auto *view = new QWidget;
    hint.setContentView(view);
    EXPECT_EQ(hint.mtooltipView(), view);
    EXPECT_EQ(view->parentWidget(), &hint);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 120, 40));

    const QImage image = rendered(hint);
    const QColor centre = image.pixelColor(60, 20);
    EXPECT_EQ(centre.alpha(), qRound(0.7f * 255));
    EXPECT_EQ(centre.red() + centre.green() + centre.blue(), 0);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corner is rounded off";
    EXPECT_FALSE(hint.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(hint.mask().contains(QPoint(60, 20)));
    // Together with the excluded (0, 0), this bounds the rounding: it must end within four pixels
    // along the top edge.
    EXPECT_TRUE(hint.mask().contains(QPoint(4, 0)));

    // The panel follows the window's size.
    hint.show();
    hint.resize(200, 80);
    QApplication::processEvents();
    EXPECT_EQ(view->geometry(), QRect(0, 0, 200, 80));
    // This point lies outside the old 120 by 40 size, so it passes only if the mask was rebuilt on
    // resize.
    EXPECT_TRUE(hint.mask().contains(QPoint(190, 70)));
}

TEST(RKToolTipWindow, AClickInTheHintMakesItsParentWindowActiveOnARealScreen)
{
    testsupport::runChildProcessOnScreen(QStringLiteral("click-hint"), 60000);
}
