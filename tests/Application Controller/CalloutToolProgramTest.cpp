// The callout tool chosen from the palette of the real main window on an X server of the test's own, with
// the settings the program starts with (a new annotation stays selected): a square bubble dragged down and
// a cloud dragged up, each typed into at once and ended by a click outside; the square's text typed into
// again after a double click; the cloud's tail swung by its knob with the selection tool; a picture kind
// dragged out with no text; the document saved and opened again.
#include "Application Controller/EditorOnScreen.h"
#include "Application Controller/PaletteTestSupport.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Document/ImageDocumentTestSupport.h"
#include "Engine/DrawableObjects/RKCallout.h"
#include "Engine/RKEngine.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/Editor/RKTextEditorView.h"
#include "UI/PolishedWindow.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Keeps the order of the container's annotations, which the callers rely on: back() is taken as
// the newest callout, and after the reload the index tells which one is meant. Annotations of
// other types are skipped, since the cast gives null for them.
QList<std::shared_ptr<RKCallout>> calloutsOf(const RKImageDocument &document)
{
    QList<std::shared_ptr<RKCallout>> found;
    for (const auto &object : document.annotationContainer()->annotations())
        if (auto callout = std::dynamic_pointer_cast<RKCallout>(object))
            found.append(callout);
    return found;
}

// One long session in which later stages use what earlier ones made: the callouts drawn first are
// edited, selected and at last compared with the reloaded ones. The first stage that fails ends
// the run with a message, so the order of the stages matters.
int drawCallouts()
{
    // Comes before the window and its controllers are built, so that they start with these
    // settings.
    registerTheProgramsSettings();
    const QString display = qEnvironmentVariable("DISPLAY");
    RKEngine *engine = RKEngine::sharedEngine();

    PolishedWindow window;
    RKMainUIController controller(&window);
    RKMainMenu menu;
    controller.installIn(menu);
    for (QAction *item : menu.menuBar()->actions())
        window.menuBar()->addAction(item);
    window.resize(1200, 800);
    window.show();
    if (!testsupport::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
        return testsupport::childFailure("the window was never exposed");
    RKPalletteUIController *palette = controller.palletteController();
    if (!palette)
        return testsupport::childFailure("the main window shows no palette");

    // The coordinates used below are points of this 400 x 300 picture, with y growing upwards: a
    // drag from y 290 to 220 goes down the screen.
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("Callouts.ravik"));
    const auto document = imagetest::newDocument(package, picture);
    engine->setActiveDocument(document);
    RKEditorViewController *editor = controller.editorViewController();
    if (!testsupport::spinUntil([&] { return editor->currentDocument() == document; }, 20000))
        return testsupport::childFailure("the document never reached the editor");
    if (!showToolsTab(display, controller.palletteController()))
        return testsupport::childFailure("a click on the tools tab did not show the tools");
    RKEditorView *canvas = controller.editorView();
    const auto onScreen = [&](QPointF documentPoint) {
        // Goes from the document to the view, then to the widget and the screen. The transform is
        // read on each call, so a change of it between two steps is followed. The rounding to
        // whole pixels is one reason why later checks allow some slack.
        const QPointF widget = canvas->widgetPointFromView(canvas->imageTransform()->map(documentPoint));
        return canvas->mapToGlobal(widget.toPoint());
    };
    // Each step of a click or a drag goes once the one before has reached the program.
    const auto press = [&](bool down) { testsupport::pressPointerUntilArrived(display, down); };
    const auto moveTo = [&](QPoint at) { testsupport::movePointerUntilArrived(display, at); };
    const auto clickWidget = [&](QWidget *widget) {
        // A panel just shown lays its cells out first.
        const std::optional<QPoint> at =
            testsupport::settledPointOf(widget, [](const QWidget &shown) { return shown.rect().center(); });
        // Without a settled point the widget's present centre is used, and the caller's wait for
        // the effect of the click then decides.
        moveTo(at.value_or(widget->mapToGlobal(widget->rect().center())));
        press(true);
        press(false);
    };
    const auto click = [&](QPointF at) {
        moveTo(onScreen(at));
        press(true);
        press(false);
    };
    const auto drag = [&](QPointF from, QPointF to) {
        moveTo(onScreen(from));
        press(true);
        // Four equal moves instead of one jump: from (60, 60) to (260, 210) the pointer passes
        // (110, 97.5), (160, 135) and (210, 172.5) with the button held.
        for (int step = 1; step <= 4; ++step)
            moveTo(onScreen(from + (to - from) * step / 4.0));
        press(false);
    };
    const auto chooseTool = [&](int tool) {
        QAbstractButton *cell = palette->toolButton(tool);
        if (!cell)
            return false;
        clickWidget(cell);
        return testsupport::spinUntil([&] { return palette->getActiveToolId() == QString::number(tool); });
    };
    const auto chooseKind = [&](const char *cellName) {
        // Looks in the panel shown at this moment, so the right tool has to be chosen first.
        QWidget *panel = palette->shownPropertiesView();
        auto *cell = panel ? panel->findChild<QAbstractButton *>(QLatin1String(cellName)) : nullptr;
        if (!cell)
            return false;
        clickWidget(cell);
        return testsupport::spinUntil([&] { return cell->isChecked(); });
    };

    const auto chooseCalloutTool = [&] {
        // Waits for the callout panel itself to be visible, because chooseKind searches whichever
        // panel is shown and could otherwise look in that of the tool before.
        return chooseTool(2379) && testsupport::spinUntil([&] {
                   QWidget *panel = palette->shownPropertiesView();
                   return panel && panel->objectName() == QLatin1String("RKCalloutPropertiesHandler") &&
                          panel->isVisible();
               });
    };
    // The same text box is watched for every callout, so isEditing does not tell which one is
    // being edited; the waits for an edit also check the text or the number of callouts.
    RKTextEditorView *typing = canvas->textEditor();
    window.activateWindow();
    // Key presses go to the focused window, so typing has to wait for this.
    if (!testsupport::spinUntil([&] { return QApplication::activeWindow() == &window; }))
        return testsupport::childFailure("the main window never had the keyboard");
    const auto typeKeys = [&](std::initializer_list<uint32_t> keysyms) {
        for (uint32_t keysym : keysyms)
            if (!testsupport::pressKeys(display, {keysym}))
                return false;
        return true;
    };
    // Dragged out, the keys go into the new bubble at once; a click outside ends the edit, and the bubble
    // holds the text.
    const auto drawAndType = [&](const char *kind, QPointF from, QPointF to,
                                 std::initializer_list<uint32_t> keysyms,
                                 const QString &typed) -> std::shared_ptr<RKCallout> {
        if (!chooseCalloutTool() || !chooseKind(kind)) {
            testsupport::childFailure("the callout panel did not take the kind %s", kind);
            return nullptr;
        }
        // Counted before the drag, so that the new callout shows as exactly one more.
        const qsizetype before = calloutsOf(*document).size();
        drag(from, to);
        if (!testsupport::spinUntil(
                [&] { return typing->isEditing() && calloutsOf(*document).size() == before + 1; })) {
            testsupport::childFailure("the drag with the %s callout started no edit in a new callout", kind);
            return nullptr;
        }
        if (!typeKeys(keysyms)) {
            testsupport::childFailure("the keys could not be pressed");
            return nullptr;
        }
        // All keys must have arrived before the click outside, or the edit could end with part of
        // the text.
        if (!testsupport::spinUntil([&] { return typing->string() == typed; })) {
            testsupport::childFailure("the %s callout's text box holds \"%s\"", kind,
                                      qPrintable(typing->string()));
            return nullptr;
        }
        // This point lies clear of both the square, drawn up to x 150, and the cloud, drawn up to
        // x 260.
        click({380, 20});
        const auto made = calloutsOf(*document).back();
        // Waits for both, since an edit that ends without its text in the callout would have lost
        // what was typed.
        if (!testsupport::spinUntil([&] { return !typing->isEditing() && made->text() == typed; })) {
            testsupport::childFailure("a click outside did not end the edit with the text in the %s callout",
                                      kind);
            return nullptr;
        }
        return made;
    };
    // A square one dragged down the screen (from a higher point of the picture to a lower one).
    const auto square =
        drawAndType("RectangleCallout", {40, 290}, {150, 220}, {0x6fu, 0x6bu}, QStringLiteral("ok"));
    if (!square)
        return 1;
    // A cloud dragged up the screen.
    const QString typed = QStringLiteral("hi you");
    // For these keys the X keysym equals the character code: 0x68 is h, 0x69 is i and 0x20 the
    // space.
    const auto cloud =
        drawAndType("CloudCallout", {60, 60}, {260, 210}, {0x68u, 0x69u, 0x20u, 0x79u, 0x6fu, 0x75u}, typed);
    if (!cloud)
        return 1;
    const double slack = 3;
    // The drag's corners (60, 60) and (260, 210) give a centre of (160, 135) and a size of 200 x
    // 150, so location is the centre and not a corner.
    if (cloud->calloutType() != 4 || std::abs(cloud->location().x() - 160) > slack ||
        std::abs(cloud->location().y() - 135) > slack || std::abs(cloud->size().width() - 200) > slack ||
        std::abs(cloud->size().height() - 150) > slack)
        return testsupport::childFailure("the callout is of kind %d at %g,%g sized %gx%g",
                                         cloud->calloutType(), cloud->location().x(), cloud->location().y(),
                                         cloud->size().width(), cloud->size().height());

    // With the selection tool, a double click in the square bubble edits its text again.
    if (!chooseTool(3001))
        return testsupport::childFailure("the select cell did not choose the selection tool");
    // The square was drawn from y 220 upwards and the cloud only up to y 210, so the cloud's body
    // does not cover this point.
    const QPoint squareMiddle = onScreen(square->maxBounds().center());
    moveTo(squareMiddle);
    testsupport::doubleClickPointer(display);
    if (!testsupport::spinUntil(
            [&] { return typing->isEditing() && typing->string() == QStringLiteral("ok"); }))
        return testsupport::childFailure("a double click in the square callout did not edit its text");
    constexpr uint32_t kEndKey = 0xff57;
    // End puts the caret after the text and drops any selection the double click made, so the x is
    // added to ok instead of replacing it.
    if (!typeKeys({kEndKey, 0x78u}))
        return testsupport::childFailure("the keys could not be pressed");
    if (!testsupport::spinUntil([&] { return typing->string() == QStringLiteral("okx"); }))
        return testsupport::childFailure("after the double click the square's text box holds \"%s\"",
                                         qPrintable(typing->string()));
    click({380, 20});
    if (!testsupport::spinUntil(
            [&] { return !typing->isEditing() && square->text() == QStringLiteral("okx"); }))
        return testsupport::childFailure("the square callout holds \"%s\" after its second edit",
                                         qPrintable(square->text()));

    // Selected, the cloud's tail swung to the right by its knob; the body stays.
    if (!chooseTool(3001))
        return testsupport::childFailure("the select cell did not choose the selection tool");
    click(cloud->maxBounds().center());
    if (!testsupport::spinUntil([&] { return cloud->selectionState(); }))
        return testsupport::childFailure("a click on the callout did not select it");
    // Taken before the drag, to show afterwards that only the tail moved.
    const QRectF body = cloud->maxBounds();
    const QPointF swung(340, 60);
    drag(cloud->knobPoint(RKCallout::kTailKnob), swung);
    const QPointF tip = cloud->knobPoint(RKCallout::kTailKnob);
    // Reads the knob again on every try, because the drag's effect may come after the last pointer
    // event has arrived.
    if (!testsupport::spinUntil([&] {
            const QPointF now = cloud->knobPoint(RKCallout::kTailKnob);
            return std::abs(now.x() - swung.x()) <= slack && std::abs(now.y() - swung.y()) <= slack;
        }))
        return testsupport::childFailure("the tail's tip is at %g,%g", tip.x(), tip.y());
    // Half a point is allowed here instead of slack, as the body should not move at all.
    if (std::abs(cloud->maxBounds().left() - body.left()) > 0.5 ||
        std::abs(cloud->maxBounds().top() - body.top()) > 0.5)
        return testsupport::childFailure("the body moved with the tail");

    // A picture kind, from the last cell of the panel: added at the release, with nothing to type.
    // Nothing is selected, so the panel holds the tool's style.
    click({390, 290});
    if (!testsupport::spinUntil([&] { return !cloud->selectionState(); }))
        return testsupport::childFailure("a click beside the callout did not deselect it");
    // The selection tool was the last one chosen, for the tail's drag, so the callout tool has to
    // be chosen again.
    if (!chooseCalloutTool() || !chooseKind("PowCallout"))
        return testsupport::childFailure("the callout panel did not take the picture kind");
    drag({290, 120}, {380, 30});
    if (!testsupport::spinUntil([&] { return calloutsOf(*document).size() == 3; }))
        return testsupport::childFailure("the drag with the picture kind added nothing");
    const auto pow = calloutsOf(*document).back();
    if (pow->calloutType() != 7 || typing->isEditing())
        return testsupport::childFailure("the second callout is of kind %d", pow->calloutType());

    // The package is read back at once, with no wait, so the save has to be complete when this
    // returns.
    document->saveDocument();
    const auto reopened = imagetest::loaded(package);
    if (!reopened || !reopened->isLoaded())
        return testsupport::childFailure("the saved document does not open");
    const auto callouts = calloutsOf(*reopened);
    if (callouts.size() != 3)
        return testsupport::childFailure("%lld callouts came back", qint64(callouts.size()));
    for (qsizetype i = 0; i < 3; ++i) {
        // Relies on the saved document keeping the order in which they were drawn: square, cloud,
        // picture kind.
        const auto &was = i == 0 ? square : i == 1 ? cloud : pow;
        const auto &back = callouts.at(i);
        // Compared with the live objects and not with the drag's coordinates, so the pixel
        // rounding of the drags plays no part and slack is not needed.
        if (back->calloutType() != was->calloutType() || back->text() != was->text() ||
            back->location() != was->location() || back->size() != was->size() ||
            back->currentTailTip() != was->currentTailTip() || back->fillStyle() != was->fillStyle() ||
            back->fontSize() != was->fontSize())
            return testsupport::childFailure("callout %lld came back as kind %d \"%s\" at %g,%g", qint64(i),
                                             back->calloutType(), qPrintable(back->text()),
                                             back->location().x(), back->location().y());
    }
    std::printf("drew, typed into, swung, saved and read back callouts\n");
    return 0;
}

// Registered while the program's globals are set up, so that the function can be found by this
// name when the test below asks for it.
const bool kChildRegistered = testsupport::registerChildProcess(QStringLiteral("callout-tool"), drawCallouts);

} // namespace

TEST(CalloutToolProgram, ACloudDraggedOutTypedIntoItsTailSwungAPictureAddedSavedAndReadBack)
{
    ASSERT_TRUE(kChildRegistered);
    testsupport::runChildProcessOnScreen(QStringLiteral("callout-tool"), 120000);
}
