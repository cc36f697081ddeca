// The line panel in the real main window on an X server of the test's own: its thickness slider dragged
// through the server changes the selected line in one undo step and the line tool's next line, its shadow
// window changes the line's shadow, and the value is kept at quit for the next start.
#include "Application Controller/PaletteTestSupport.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKLineObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"
#include "UI/Properties/Panels/RKLinePropertiesHandler.h"
#include "UI/Properties/Panels/RKShadowWindowController.h"
#include "UI/Properties/RKPanelKeys.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QAbstractButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWindow>
#include <cstdio>
#include <gtest/gtest.h>

// Plays one long user scenario in a child process on its own X display and judges it by the exit
// code. The child's body is registered under a name during static initialisation; the test starts
// a server, launches that name on it and prints the child's output if it fails. The steps build on
// each other: a line is drawn, selected, widened by its panel's slider, undone and redone, then
// given a shadow. The width the slider reached is the value that a second line and a newly built
// panel handler must show at the end.
extern void ravikRegisterRKLinePropertiesHandler();

namespace {

// Gives null when the last object is not a line, so it can be polled while a drag is still being
// handled.
std::shared_ptr<RKLineObject> lastLine(const RKImageDocument &document)
{
    return std::dynamic_pointer_cast<RKLineObject>(document.annotationContainer()->lastObject());
}

// Returns 0 when every step held; otherwise it stops at the first step that did not and returns
// what childFailure gives for its message.
int changeTheLineThroughItsPanel()
{
    // Done before the controller is built, so the line panel is already registered when the
    // palette comes to need it.
    ravikRegisterRKLinePropertiesHandler();
    const QString display = qEnvironmentVariable("DISPLAY");
    RKEngine *engine = RKEngine::sharedEngine();

    // Declared before the controller that takes its address, so it is destroyed after the
    // controller.
    PolishedWindow window;
    RKMainUIController controller(&window);
    window.resize(1200, 700);
    window.show();
    // The native handle does not exist until the window has been created, so it is tested before
    // it is asked about exposure. Input sent through the server needs a window that is really on
    // the screen.
    if (!testsupport::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
        return testsupport::childFailure("the window was never exposed");
    RKPalletteUIController *palette = controller.palletteController();
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(230, 230, 230));
    auto document = std::dynamic_pointer_cast<RKImageDocument>(
        engine->createDocumentFromCIImage(picture, 0, QStringLiteral("Shot")));
    engine->setActiveDocument(document);
    RKEditorViewController *editor = controller.editorViewController();
    if (!testsupport::spinUntil([&] { return editor->currentDocument() == document; }, 20000))
        return testsupport::childFailure("the document never reached the editor");
    if (!showToolsTab(display, controller.palletteController()))
        return testsupport::childFailure("a click on the tools tab did not show the tools");
    RKEditorView *canvas = controller.editorView();
    // Maps a point of the picture through the image transform, the canvas and the window to the
    // screen. The transform is read at each call, so the picture coordinates below hold at
    // whatever zoom the canvas has by then.
    const auto onScreen = [&](QPointF imagePoint) {
        return canvas->mapToGlobal(
            canvas->widgetPointFromView(canvas->imageTransform()->map(imagePoint)).toPoint());
    };
    const auto drag = [&](QPoint from, QPoint to) { dragOnScreen(display, from, to); };
    const auto click = [&](QPoint at) { clickOnScreen(display, at); };
    // Clicks the middle of the tool's cell and waits for the palette to report that tool, whose id
    // it gives as a string. False means the wait ran out.
    const auto chooseTool = [&](int tool) {
        QAbstractButton *cell = palette->toolButton(tool);
        click(cell->mapToGlobal(cell->rect().center()));
        return testsupport::spinUntil([&] { return palette->getActiveToolId() == QString::number(tool); });
    };

    // A line drawn with the line tool, then selected with the selection tool.
    if (!chooseTool(1003))
        return testsupport::childFailure("the line cell did not choose the line tool");
    drag(onScreen({60, 200}), onScreen({300, 240}));
    if (!testsupport::spinUntil([&] { return lastLine(*document) != nullptr; }))
        return testsupport::childFailure("no line was drawn");
    // Kept for the rest of the scenario: the selection, the undo and the second line are all
    // compared with this object and its first width.
    const std::shared_ptr<RKLineObject> line = lastLine(*document);
    const double widthBefore = line->strokeWidth();
    if (!chooseTool(3001))
        return testsupport::childFailure("the selection cell did not choose the selection tool");
    // The middle of the line drawn from (60, 200) to (300, 240): (60 + 300) / 2 = 180 and (200 +
    // 240) / 2 = 220, so the click falls on the stroke.
    click(onScreen({180, 220}));
    if (!testsupport::spinUntil([&] { return engine->selectedObjects().contains(line); }))
        return testsupport::childFailure("the click did not select the line");
    RKPanelView *view = nullptr;
    if (!testsupport::spinUntil([&] {
            // Fetched anew at each poll, because the palette may still show another panel; after
            // the wait the pointer is the one that passed all the checks.
            view = qobject_cast<RKPanelView *>(palette->shownPropertiesView());
            return view && view->objectName() == QStringLiteral("RKLinePropertiesHandler") &&
                   view->isVisible() && view->isEnabled();
        }))
        return testsupport::childFailure("the selected line's panel is not shown");
    auto *slider = qobject_cast<QSlider *>(view->control(kStrokeWidthKey + QStringLiteral(".slider")));
    if (!slider || !slider->isEnabled())
        return testsupport::childFailure("the panel has no thickness slider to drag");
    // The slider holds whole numbers and the line a double, so widths are compared rounded here
    // and below.
    if (slider->value() != qRound(widthBefore))
        return testsupport::childFailure("the slider shows %d for a line %g wide", slider->value(),
                                         widthBefore);

    // One drag to the right: the line follows it, step by step, and one undo takes it all back.
    const QPoint knob = knobOf(slider);
    drag(knob, knob + QPoint(slider->width() / 3, 0));
    const int dragged = slider->value();
    // The drag must gain at least three steps, so that the old and new widths cannot be confused
    // by rounding. From a width of 5, a slider at 7 fails and one at 8 passes.
    if (dragged <= qRound(widthBefore) + 2)
        return testsupport::childFailure("the drag moved the slider from %g to %d only", widthBefore,
                                         dragged);
    if (!testsupport::spinUntil([&] { return qRound(line->strokeWidth()) == dragged; }))
        return testsupport::childFailure("the line is %g wide after the slider went to %d",
                                         line->strokeWidth(), dragged);
    const std::shared_ptr<RKUndoManager> undo = document->undoManager();
    if (!undo || !undo->canUndo())
        return testsupport::childFailure("the drag left nothing to undo");
    // Called once only: had the drag left one undo step for each slider move, the line would now
    // stand at a width in between.
    undo->undo();
    if (qRound(line->strokeWidth()) != qRound(widthBefore))
        return testsupport::childFailure("one undo left the line %g wide (%g before the drag)",
                                         line->strokeWidth(), widthBefore);
    undo->redo();

    // The shadow switched on by its check box; its customise button opens the shadow window, whose blur
    // slider dragged on the screen changes the selected line's shadow.
    auto *shadowBox = qobject_cast<QAbstractButton *>(view->control(kShadowKey));
    if (!shadowBox)
        return testsupport::childFailure("the panel has no shadow check box");
    // Clicked only when off, since a click on a checked box would take the shadow away. The point
    // near the left edge hits the box itself, however wide the widget is.
    if (!shadowBox->isChecked())
        click(shadowBox->mapToGlobal(QPoint(8, shadowBox->height() / 2)));
    if (!testsupport::spinUntil([&] { return line->shadowCheck(); }))
        return testsupport::childFailure("the shadow check box did not give the line a shadow");
    auto *customise =
        qobject_cast<QAbstractButton *>(view->control(RKShadowPropertiesHandler::kShadowCustomiseKey));
    if (!customise || !testsupport::spinUntil([&] { return customise->isEnabled(); }))
        return testsupport::childFailure("the shadow's customise button is not there or stays off");
    click(customise->mapToGlobal(customise->rect().center()));
    RKShadowWindowController &shadows = RKShadowWindowController::shadowWindowController();
    if (!testsupport::spinUntil(
            [&] { return shadows.shadowWindow() && shadows.shadowWindow()->isVisible(); }))
        return testsupport::childFailure("the customise button opened no shadow window");
    QSlider *blur = shadows.blurSlider();
    // A widget can count as visible while it is wholly clipped or covered; a region that is not
    // empty means there is something to drag.
    if (!testsupport::spinUntil([&] { return blur->isVisible() && !blur->visibleRegion().isEmpty(); }))
        return testsupport::childFailure("the shadow window's blur slider is not on the screen");
    const QPoint blurKnob = knobOf(blur);
    drag(blurKnob, blurKnob + QPoint(blur->width() / 4, 0));
    if (blur->value() <= 3)
        return testsupport::childFailure("the drag left the blur slider at %d", blur->value());
    if (!testsupport::spinUntil([&] { return qRound(line->shadowBlurRadius()) == blur->value(); }))
        return testsupport::childFailure("the line's shadow blur is %g after the slider went to %d",
                                         line->shadowBlurRadius(), blur->value());
    // Hidden before the canvas is used again, so that it cannot lie over the points of the next
    // drag.
    shadows.hideShadowWindow();

    // The tool's next line takes the new thickness.
    engine->setSelection(nullptr);
    if (!chooseTool(1003))
        return testsupport::childFailure("the line cell did not choose the line tool again");
    drag(onScreen({60, 60}), onScreen({300, 100}));
    // Until the new line is added the last object is still the first line. Null also differs from
    // that line, so it is ruled out separately.
    if (!testsupport::spinUntil([&] { return lastLine(*document) != line && lastLine(*document); }))
        return testsupport::childFailure("no second line was drawn");
    if (qRound(lastLine(*document)->strokeWidth()) != dragged)
        return testsupport::childFailure("the next line is %g wide, not %d",
                                         lastLine(*document)->strokeWidth(), dragged);

    // Kept at quit: a panel made at the next start shows it.
    platform::NotificationCenter::defaultCenter().post(kRavikQuitNotification);
    RKLinePropertiesHandler nextStart;
    if (qRound(nextStart.styleValue(kStrokeWidthKey).toDouble()) != dragged)
        return testsupport::childFailure("the next start's panel has %s, not %d",
                                         qPrintable(nextStart.styleValue(kStrokeWidthKey).toString()),
                                         dragged);
    std::printf("the line panel changed the line and the tool\n");
    return 0;
}

// The name must match the one the test passes when it launches the child.
const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("line-panel-window"), changeTheLineThroughItsPanel);

} // namespace

TEST(LinePanelOnScreen,
     ItsSlidersAndShadowWindowChangeTheSelectedLineInOneUndoStepAndTheToolsNextLineAndAreKept)
{
    ASSERT_TRUE(kChildRegistered);
    auto server = testsupport::XvfbServer::start();
    // Stops here when no server could be started, before its display name is read.
    ASSERT_TRUE(server);
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("line-panel-window"),
                                                               server->displayName(), 180000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
