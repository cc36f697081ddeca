// The organizer tab of the real main window's palette, on an X server of the test's own: its page shows the
// palette's ground picture beside and below the source list, with its border along the bottom, and the pale
// pair while another window is active.
#include "Application Controller/EditorOnScreen.h"
#include "Application Controller/RKPalletteBackgroundImageView.h"
#include "Application Controller/RKTabViewControl.h"
#include "Global Declarations/QuartzUtilities.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Runs in a child process and takes the real main window through four states in turn: the
// organizer tab clicked, another window active, the main window active again, and the tools tab
// clicked. In the first three it grabs the organizer page and compares a few of its pixels with
// the pictures named for that window state. The checks poll, because activation and repainting
// arrive through the event loop. The first step that does not hold ends the run with a message; 0
// tells the test that all of them held.
int showTheOrganizersGround()
{
    EditorOnScreen screen;
    if (const char *failure = screen.open({1200, 800}, {300, 200}, QStringLiteral("Ground.ravik")))
        return fail("%s", failure);
    RKPalletteUIController *palette = screen.palette();
    RKTabViewControl *tabs = palette->tabViewControl();
    // A sixth of the width is the middle of the first of three equal tabs: on a control 240 wide
    // the click lands at x 40, and the later click at half the width lands at 120, in the second.
    screen.click(tabs->mapToGlobal(QPoint(tabs->width() / 6, tabs->height() / 2)));
    auto *page = palette->findChild<RKPalletteBackgroundImageView *>();
    // A missing page ends the test here, before the lambda can use the null pointer.
    if (!page ||
        !testsupport::spinUntil([&] { return palette->selectedPalletteType() == 0 && page->isVisible(); }))
        return fail("a click on the organizer tab shows no organizer page");

    // What the page shows in its middle and along its bottom, against the pictures of the window's state.
    const auto shows = [&](bool active) {
        // grab() makes the widget paint itself into a pixmap, so windows lying above the page do
        // not change what is read.
        const QImage shown = page->grab().toImage();
        // One pixel stands for the whole picture. A picture that could not be loaded gives an
        // invalid colour, which the checks below turn into a failure.
        const QColor middle =
            GetCGImageNamed(RKPalletteBackgroundImageView::middleImageName(active)).pixelColor(0, 0);
        const QColor border =
            GetCGImageNamed(RKPalletteBackgroundImageView::borderImageName(active)).pixelColor(0, 0);
        // The two colours must differ, or finding the border would prove nothing. On a page 200 by
        // 400 the points read are (0, 200) and (100, 396) for the ground and (100, 399) for the
        // border, so the border may be at most three rows high.
        return !shown.isNull() && middle.isValid() && border.isValid() && middle != border &&
               shown.pixelColor(0, shown.height() / 2) == middle &&
               shown.pixelColor(shown.width() / 2, shown.height() - 4) == middle &&
               shown.pixelColor(shown.width() / 2, shown.height() - 1) == border;
    };
    if (!testsupport::spinUntil([&] { return shows(true); })) {
        const QImage shown = page->grab().toImage();
        return fail(
            "the active window's organizer page (%dx%d) shows %s and %s, not the ground %s and its border %s",
            shown.width(), shown.height(), qPrintable(shown.pixelColor(0, shown.height() / 2).name()),
            qPrintable(shown.pixelColor(shown.width() / 2, shown.height() - 1).name()),
            qPrintable(GetCGImageNamed(RKPalletteBackgroundImageView::middleImageName(true))
                           .pixelColor(0, 0)
                           .name()),
            qPrintable(GetCGImageNamed(RKPalletteBackgroundImageView::borderImageName(true))
                           .pixelColor(0, 0)
                           .name()));
    }

    QWidget other;
    other.resize(200, 100);
    other.move(900, 600);
    other.show();
    other.activateWindow();
    // Waiting for the activation first keeps a window that was never activated apart from a page
    // that did not turn pale.
    if (!testsupport::spinUntil([&] { return QApplication::activeWindow() == &other; }, 10000))
        return fail("the other window never became active");
    if (!testsupport::spinUntil([&] { return shows(false); }))
        return fail("while the window is inactive the organizer page does not show the pale ground");
    // Hidden first, so that the other window cannot keep the activation.
    other.hide();
    screen.window.activateWindow();
    if (!testsupport::spinUntil([&] { return screen.window.isActiveWindow() && shows(true); }, 10000))
        return fail("active again, the organizer page does not show the ground");

    // The tools tab takes the page away again.
    screen.click(tabs->mapToGlobal(QPoint(tabs->width() / 2, tabs->height() / 2)));
    // The page pointer is used after the switch, so the tab has to hide the page and not delete
    // it.
    if (!testsupport::spinUntil([&] { return palette->selectedPalletteType() == 1 && !page->isVisible(); }))
        return fail("the tools tab left the organizer page shown");
    std::printf("the organizer page showed the palette's ground in both window states\n");
    return 0;
}

// Initialized at namespace scope, so the name is registered before the test body asks for it.
const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("palette-ground"), showTheOrganizersGround);

} // namespace

TEST(PaletteBackgroundOnScreen, TheOrganizerPageShowsTheGroundPictureAndItsPaleFormWhileTheWindowIsInactive)
{
    ASSERT_TRUE(kChildRegistered);
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("palette-ground"),
                                                               server->displayName(), 180000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
