// The palette column of the real main window on an X server of the test's own: tools chosen by clicks on
// their cells through the server draw their annotations on the canvas, and a tool with a panel shows it
// under the grid, and the effects tab's crop with a pending area asks before the tools come back.
#include "Application Controller/RKPalletteUIController.h"
#include "Application Controller/PaletteTestSupport.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKTabViewControl.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKLineObject.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKTool.h"
#include "Global Declarations/RKPropertiesHandler.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>
#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The class alone is not enough: a shape object tells its kind through shapeType().
bool isRectangle(const RKDrawableObject &object)
{
    const auto *shape = dynamic_cast<const RKShapeObject *>(&object);
    return shape && shape->shapeType() == kShapeRectangle;
}

bool isLine(const RKDrawableObject &object)
{
    return dynamic_cast<const RKLineObject *>(&object) != nullptr;
}

// Runs in a child process, and its result is that process's exit code: 0 only when every step
// passed. The steps build on each other: the line drawn last is selected later, and the selection
// tool chosen before the effects must be current again at the end.
int drawWithToolsChosenFromThePalette()
{
    // The clicks and drags are sent to this display by name, so it has to be the one the window is
    // shown on.
    const QString display = qEnvironmentVariable("DISPLAY");
    RKEngine *engine = RKEngine::sharedEngine();

    // Declared before the controller, so the controller is destroyed first, while its window still
    // exists.
    PolishedWindow window;
    RKMainUIController controller(&window);
    window.resize(1200, 700);
    window.show();
    // Input sent through the server reaches only a window that is really on the screen, so nothing
    // is clicked before the expose.
    if (!(testsupport::spinUntil(
            [&] { return window.windowHandle() && window.windowHandle()->isExposed(); })))
        return fail("the window was never exposed");
    RKPalletteUIController *palette = controller.palletteController();
    if (!(palette && palette->isVisible()))
        return fail("the main window shows no palette");
    // The column opens on the organizer, with the selection tool current for when the tools come.
    if (!(palette->selectedPalletteType() == RKPalletteUIController::Organizer &&
          palette->toolButton(3001)->isChecked()))
        return fail("the organizer is not shown or the selection tool is not current at start");

    // Every cell shows its chosen picture, and a tool of the engine's table its picture too (a tool the
    // table lacks gets none).
    for (int id : {3001, 1006, 1007, 1009, 1001, 1008, 2379, 1003, 1005, 1004, 1010, 1011, 1012}) {
        const QIcon icon = palette->toolButton(id)->icon();
        const bool known = engine->getTools().contains(QString::number(id));
        // The equality catches both errors: a known tool without a normal picture (true == true)
        // and an unknown one that has a picture (false == false). The chosen picture is required
        // in either case.
        if (icon.availableSizes(QIcon::Normal, QIcon::Off).isEmpty() == known ||
            icon.availableSizes(QIcon::Normal, QIcon::On).isEmpty())
            return fail("the cell of tool %d lacks a picture", id);
    }

    // All points used below are in this picture's coordinates and must lie within 400 by 300.
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(230, 230, 230));
    auto document = std::dynamic_pointer_cast<RKImageDocument>(
        engine->createDocumentFromCIImage(picture, 0, QStringLiteral("Shot")));
    if (!(document))
        return fail("no document");
    engine->setActiveDocument(document);
    RKEditorViewController *editor = controller.editorViewController();
    // The document reaches the editor some time after it is made active, so the drawing waits for
    // it.
    if (!(testsupport::spinUntil([&] { return editor->currentDocument() == document; }, 20000)))
        return fail("the document never reached the editor");
    if (!showToolsTab(display, palette) || palette->getActiveToolId() != QStringLiteral("3001"))
        return fail("a click on the tools tab did not show the tools with the selection tool");
    RKEditorView *canvas = controller.editorView();
    const auto onScreen = [&](QPointF imagePoint) { return canvasPointOnScreen(canvas, imagePoint); };
    const auto click = [&](QPoint at) { clickOnScreen(display, at); };

    const struct {
        int tool;
        const char *name;
        // Tells whether the new annotation is of the kind the tool should draw.
        bool (*drawn)(const RKDrawableObject &);
        const char *panel; // the panel shown under the grid, empty when the tool has none
        // The drag's start and end in image coordinates, turned into screen positions only when
        // the drag is made.
        QPointF from, to;
    } cases[] = {
        {1001, "rectangle", isRectangle, "RKShapePropertiesHandler", {50, 50}, {150, 120}},
        {1003, "line", isLine, "RKLinePropertiesHandler", {60, 200}, {300, 240}},
    };
    for (const auto &c : cases) {
        QAbstractButton *cell = palette->toolButton(c.tool);
        if (!(cell && cell->isVisible()))
            return fail("no cell for tool %d", c.tool);
        // Twice: the current tool clicked again stays chosen.
        for (int times = 0; times < 2; ++times) {
            // The centre of the cell, mapped when clicked, so the position is right wherever the
            // layout has put the cell.
            click(cell->mapToGlobal(cell->rect().center()));
            if (!(testsupport::spinUntil(
                    [&] { return palette->getActiveToolId() == QString::number(c.tool); })))
                return fail("the click on the %s cell chose tool %s", c.name,
                            qPrintable(palette->getActiveToolId()));
            // Matters most on the second round: a plain checkable button would switch off when
            // clicked again, while the tool's cell must stay checked.
            if (!(cell->isChecked()))
                return fail("the %s cell is not shown chosen", c.name);
        }
        // Null when no panel is shown, so the pointer is tested before its name is read. The
        // ancestor check makes sure that the panel sits in this column and not in a window of its
        // own.
        QWidget *panel = palette->shownPropertiesView();
        const bool panelShown = panel && panel->objectName() == QLatin1String(c.panel) &&
                                panel->isVisible() && palette->isAncestorOf(panel);
        // *c.panel is the first character of the name, which is zero for an empty string, meaning
        // a tool without a panel.
        if (*c.panel && !panelShown)
            return fail("the %s tool's panel is not shown under the grid", c.name);
        if (!*c.panel && panel)
            return fail("the %s tool shows a panel it has not", c.name);

        // Taken before the drag, so the wait accepts exactly one new annotation: a drag that made
        // two would fail as well.
        const qsizetype before = document->annotationContainer()->count();
        dragOnScreen(display, onScreen(c.from), onScreen(c.to));
        if (!(testsupport::spinUntil([&] { return document->annotationContainer()->count() == before + 1; })))
            return fail("the drag with the %s tool made no annotation", c.name);
        // The newest annotation is the last in the container, so this is the one the drag has just
        // made.
        const auto made = document->annotationContainer()->lastObject();
        if (!(c.drawn(*made)))
            return fail("the %s tool made a %s", c.name, qPrintable(made->className()));
        const QRectF bounds = made->transformedPath().bounds();
        const QRectF dragged = QRectF(c.from, c.to).normalized();
        // Allows for rounding between screen and image and for the width of the outline. At a
        // scale factor of 100 the slack is 3 image units, at 50 it is 4; in the first case the
        // line's left edge may lie between 57 and 63.
        const double slack = 2 + 100.0 / editor->imageScaleFactor();
        // Only the left and right edges are compared; the full bounds are printed to help with a
        // failure.
        if (!(std::abs(bounds.left() - dragged.left()) <= slack &&
              std::abs(bounds.right() - dragged.right()) <= slack))
            return fail("the %s lies at %g,%g %gx%g", c.name, bounds.x(), bounds.y(), bounds.width(),
                        bounds.height());
    }

    // Back to the selection tool by its cell: the line's panel leaves the column.
    QAbstractButton *select = palette->toolButton(3001);
    // The selection tool must be current before the canvas is clicked below, or that click would
    // go to the line tool.
    click(select->mapToGlobal(select->rect().center()));
    if (!(testsupport::spinUntil([&] { return palette->getActiveToolId() == QStringLiteral("3001"); })))
        return fail("the selection cell did not choose the selection tool");
    if (!(!palette->shownPropertiesView()))
        return fail("a panel stays shown for the selection tool");

    // One selected annotation shows its tool's panel; an empty selection takes the panel away again.
    const auto line = document->annotationContainer()->lastObject();
    // The middle of the line from (60, 200) to (300, 240), and clear of the rectangle, which ends
    // at x 150 and y 120.
    click(onScreen({180, 220}));
    if (!(testsupport::spinUntil([&] { return engine->selectedObjects().contains(line); })))
        return fail("the click did not select the line");
    // The panel is fetched anew at each try, as it may appear only some time after the selection
    // has changed.
    if (!(testsupport::spinUntil([&] {
            QWidget *panel = palette->shownPropertiesView();
            return panel && panel->objectName() == QStringLiteral("RKLinePropertiesHandler") &&
                   panel->isVisible();
        })))
        return fail("the selected line's panel is not shown");
    // A null object empties the selection.
    engine->setSelection(nullptr);
    if (!(testsupport::spinUntil([&] { return !palette->shownPropertiesView(); })))
        return fail("the panel stays shown without a selection");

    // The effects tab, the crop with an area dragged on the canvas (its pending preview), then back to
    // the tools: the question about the pending preview, answered "keep" and then "discard".
    constexpr int kCrop = 2005;
    // With this setting off, leaving an effect drops its preview without a question, and the wait
    // for the box below would fail.
    platform::UserDefaults::standardUserDefaults().setObject(true, QStringLiteral("kFlattenPendingMsg"));
    RKTabViewControl *tabs = palette->tabViewControl();
    // The palette types serve as segment numbers too, so the same constant picks the tab here and
    // is compared with selectedSegment() further down.
    const auto clickTab = [&](int segment) { click(tabs->mapToGlobal(tabs->segmentRect(segment).center())); };
    clickTab(RKPalletteUIController::Effects);
    if (!(testsupport::spinUntil(
            [&] { return palette->selectedPalletteType() == RKPalletteUIController::Effects; })))
        return fail("the effects tab did not show the effects");
    QAbstractButton *effectCell = palette->effectButton(kCrop);
    // The hidden rectangle cell shows that the effects have replaced the tools and were not just
    // added to them.
    if (!(effectCell && effectCell->isVisible() && !palette->toolButton(1001)->isVisible()))
        return fail("the effects grid is not shown in place of the tools");
    click(effectCell->mapToGlobal(effectCell->rect().center()));
    if (!(testsupport::spinUntil([&] { return palette->currentPalletteType() == kCrop; })))
        return fail("the click on the crop's cell did not choose it");
    const auto cropEffect = engine->getEffects().value(QString::number(kCrop));
    // An id the table lacks gives an empty pointer. The panel is then null as well, and the next
    // check ends the run with a message instead of a crash.
    RKPropertiesHandler *effectPanel = cropEffect ? cropEffect->getPropertiesController().get() : nullptr;
    if (!(effectPanel && palette->shownPropertiesView() == effectPanel->propertiesView() &&
          palette->shownPropertiesView()->objectName() == QLatin1String("RKCropPropertiesHandler")))
        return fail("the crop's panel is not shown under the grid");
    // Makes sure that the pending state awaited below comes from the drag and was not there
    // before.
    if (!(!effectPanel->isEffectDirty()))
        return fail("the crop's preview is pending before any area was drawn");
    // Marks an area of 160 by 120 well inside the picture.
    dragOnScreen(display, onScreen({100, 80}), onScreen({260, 200}));
    if (!(testsupport::spinUntil([&] { return effectPanel->isEffectDirty(); })))
        return fail("the drag on the canvas drew no crop area");
    // Finds the button by its role, so the wording on it does not matter. If no button has the
    // role nothing is clicked, and the wait for the box to go fails.
    const auto press = [&](QMessageBox *box, QMessageBox::ButtonRole role) {
        // The click has arrived when it returns, so the box may be gone: one click, then nothing of it.
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == role) {
                click(button->mapToGlobal(button->rect().center()));
                return;
            }
    };
    // The order matters: "keep" leaves the crop area pending, so the second round is asked again
    // without a new drag. "discard" has to come last, since after it nothing is left to ask about.
    const struct {
        const char *answer;
        QMessageBox::ButtonRole role;
        int palette;
        bool pending;
    } answers[] = {
        {"keep", QMessageBox::RejectRole, RKPalletteUIController::Effects, true},
        {"discard", QMessageBox::AcceptRole, RKPalletteUIController::Tools, false},
    };
    for (const auto &a : answers) {
        clickTab(RKPalletteUIController::Tools);
        // The QPointer turns null if the box is deleted, so the wait below can accept a box that
        // is either hidden or gone without touching a dead object.
        QPointer<QMessageBox> box = shownQuestion(window);
        if (!(box && box->windowModality() == Qt::WindowModal))
            return fail("leaving the effects with a pending preview did not ask (%s)", a.answer);
        // The tab click alone must not switch the palette; only the answer may do that.
        if (!(palette->selectedPalletteType() == RKPalletteUIController::Effects))
            return fail("the tools were shown before the question was answered");
        press(box, a.role);
        if (!(testsupport::spinUntil([&] { return !box || !box->isVisible(); })))
            return fail("the question stays up after \"%s\"", a.answer);
        if (!(testsupport::spinUntil([&] { return palette->selectedPalletteType() == a.palette; })))
            return fail("after \"%s\" the palette shows %d", a.answer, palette->selectedPalletteType());
        // After "keep" the area must still be pending, after "discard" it must be gone.
        if (!(effectPanel->isEffectDirty() == a.pending))
            return fail("after \"%s\" the crop area is %s", a.answer,
                        effectPanel->isEffectDirty() ? "pending" : "gone");
        // The tab control has to follow the answer too: after "keep" it must show the effects
        // again although the tools tab was clicked.
        if (!(tabs->selectedSegment() == a.palette))
            return fail("after \"%s\" the tab control shows %d", a.answer, tabs->selectedSegment());
    }
    // Had the crop been applied instead of dropped, the canvas would have shrunk to about 160 by
    // 120.
    if (!(document->getCanvasRect().size() == QSizeF(400, 300)))
        return fail("discarding the crop area changed the canvas");
    // The tool chosen before the visit to the effects is current again, without another click on
    // its cell.
    if (!(palette->toolButton(1001)->isVisible() && palette->getActiveToolId() == QStringLiteral("3001")))
        return fail("back on the tools the grid or the selection tool is missing");
    std::printf("drew with the tools chosen from the palette and left an effect with its question\n");
    return 0;
}

// Set during static initialisation, before main runs, so the name is already known when this
// program is started again as the child.
const bool kPaletteChildRegistered = testsupport::registerChildProcess(QStringLiteral("palette-main-window"),
                                                                       drawWithToolsChosenFromThePalette);

} // namespace

TEST(PaletteMainWindow, ToolsChosenByClicksOnTheirCellsDrawOnTheCanvasAndShowTheirPanels)
{
    ASSERT_TRUE(kPaletteChildRegistered);
    auto server = testsupport::XvfbServer::start();
    // The server object stays in scope until the child has ended, as the child's window lives on
    // its display.
    ASSERT_TRUE(server);
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("palette-main-window"),
                                                               server->displayName(), 180000);
    // The child's output is added to the failure, because the message of the step that failed is
    // written there and not in this process.
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
