// The select button above the tool grid of the real main window, on an X server of the test's own: a click
// on it makes the selection tool current and it shows that in blue; another tool or the effects tab shows it
// plain again, and while another window is active it shows its inactive pictures and the cells their
// inactive grey.
#include "Application Controller/EditorOnScreen.h"
#include "Application Controller/RKTabViewControl.h"
#include "UI/RKImageButton.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

int useTheSelectButton()
{
    EditorOnScreen screen;
    if (const char *failure = screen.open({1200, 800}, {300, 200}, QStringLiteral("Select.ravik")))
        return fail("%s", failure);
    RKPalletteUIController *palette = screen.palette();
    RKImageButton *button = palette->selectButton();
    if (!button || !button->isVisible())
        return fail("the palette shows no select button");
    const auto shows = [&](const char *picture) {
        return testsupport::spinUntil([&] { return button->imageName() == QLatin1String(picture); });
    };
    const auto selectionToolIsCurrent = [&] {
        return palette->getActiveToolId() == QStringLiteral("3001") && palette->toolButton(3001)->isChecked();
    };

    if (!screen.chooseTool(1001) || !shows("select_up"))
        return fail("with the shape tool the select button shows \"%s\"", qPrintable(button->imageName()));
    screen.clickWidget(button);
    if (!testsupport::spinUntil(selectionToolIsCurrent))
        return fail("the select button left the tool %s current", qPrintable(palette->getActiveToolId()));
    if (!shows("select_blue_up"))
        return fail("the current selection tool shows \"%s\"", qPrintable(button->imageName()));
    // Another tool: plain again; the select button brings the selection tool back.
    if (!screen.chooseTool(1003) || !shows("select_up"))
        return fail("with the line tool the select button shows \"%s\"", qPrintable(button->imageName()));
    screen.clickWidget(button);
    if (!testsupport::spinUntil(selectionToolIsCurrent) || !shows("select_blue_up"))
        return fail("the second click on the select button did not make the selection tool current");

    // Another window active: the inactive picture of the current state, and back.
    QWidget other;
    if (!bringAnotherWindowToFront(other))
        return fail("the other window never became active");
    if (!shows("select_blue_disabled"))
        return fail("while the window is inactive the select button shows \"%s\"",
                    qPrintable(button->imageName()));
    // The tool cells' ground is the inactive grey meanwhile.
    QWidget *cells = palette->toolButton(1001)->parentWidget();
    const auto ground = [&] { return cells->palette().color(QPalette::Window); };
    if (!testsupport::spinUntil([&] { return ground() == QColor::fromRgbF(0.816, 0.816, 0.816); }))
        return fail("while the window is inactive the cells' ground is %s", qPrintable(ground().name()));
    other.hide();
    screen.window.activateWindow();
    if (!testsupport::spinUntil([&] { return screen.window.isActiveWindow(); }, 10000) ||
        !shows("select_blue_up"))
        return fail("active again, the select button shows \"%s\"", qPrintable(button->imageName()));
    if (!testsupport::spinUntil([&] { return ground() == QColor(174, 174, 174); }))
        return fail("active again, the cells' ground is %s", qPrintable(ground().name()));

    // The effects tab shows the selection tool as not current.
    RKTabViewControl *tabs = palette->tabViewControl();
    screen.click(tabs->mapToGlobal(QPoint(tabs->width() * 5 / 6, tabs->height() / 2)));
    if (!testsupport::spinUntil([&] { return palette->selectedPalletteType() == 2; }) || !shows("select_up"))
        return fail("on the effects tab the select button shows \"%s\"", qPrintable(button->imageName()));
    std::printf("the select button chose the selection tool and showed its state\n");
    return 0;
}

const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("palette-select-button"), useTheSelectButton);

} // namespace

TEST(PaletteSelectButtonOnScreen, AClickMakesTheSelectionToolCurrentAndTheButtonShowsItsStateAndTheWindows)
{
    ASSERT_TRUE(kChildRegistered);
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("palette-select-button"),
                                                               server->displayName(), 180000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
