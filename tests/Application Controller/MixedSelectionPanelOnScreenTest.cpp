// A rectangle and a line selected together with Ctrl+A in the real main window, on an X server of the
// test's own: the palette shows one panel with the sections either carries, its thickness slider dragged
// through the server changes both in one undo step, its shadow switch sets both alike, and a fill chosen
// from its pop-up fills the rectangle only, undone exactly. Two blurs and a rectangle selected together
// show the blur's section too, whose changes reach both blurs, each undone in one step.
#include "Application Controller/PaletteTestSupport.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Document/ImageDocumentTestSupport.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/RKBlur.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKUndoManager.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "support/Core/AnnotationXml.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// These are X11 keysyms, because the presses go to an X server. Letters need no constant of their
// own: the keysym of a Latin letter equals its character code, so 'a' and 'z' are passed to
// pressKeys as they are.
constexpr uint32_t kControlKey = 0xffe3;
constexpr uint32_t kShiftKey = 0xffe1;

// Runs in a child process, against the X server named in DISPLAY. Every stage sends pointer or key
// events through that server and then polls the engine, the document or the panel with spinUntil,
// since the effect arrives only once the event loop has handled the event. Each stage starts from
// the state the one before it left: drawing, selecting, checking the panel, then width, undo and
// redo, shadow and fill. The first stage that misses its condition returns through fail, and only
// the full run returns 0, the exit code the test expects.
int changeBothThroughTheCommonPanel()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    RKEngine *engine = RKEngine::sharedEngine();
    // Declared ahead of the window, the controller and the document, so it is destroyed after
    // these locals. Its destructor removes the directory that the document's path points into.
    QTemporaryDir folder;

    PolishedWindow window;
    // The controller is given a plain pointer to the window, so the window has to be declared
    // first and thereby outlive it.
    RKMainUIController controller(&window);
    RKMainMenu menu;
    controller.installIn(menu);
    // addAction does not take ownership of an action, so the window's menu bar only borrows these
    // from the menu, which has to stay alive for the whole run. Qt matches a shortcut against the
    // widgets its action was added to, which is how the menus' shortcuts can answer keys pressed
    // in this window.
    for (QAction *item : menu.menuBar()->actions())
        window.menuBar()->addAction(item);
    window.resize(1200, 760);
    window.show();
    window.activateWindow();
    // Key presses go to the window that has the focus, so Ctrl+A and Ctrl+Z further down depend on
    // this wait.
    if (!testsupport::spinUntil([&] { return window.isActiveWindow(); }, 20000))
        return fail("the window never became the active window");
    // A new QImage holds uninitialised pixels, so it is filled before use. Its 400 by 300 size
    // bounds every image point used below, the farthest being (380, 280).
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(230, 230, 230));
    auto document = imagetest::newDocument(folder.filePath(QStringLiteral("Mixed.ravik")), picture);
    engine->setActiveDocument(document);
    RKEditorViewController *editor = controller.editorViewController();
    // The drags below are aimed at image points on the canvas, so they may only start once the
    // editor has taken the active document over.
    if (!testsupport::spinUntil([&] { return editor->currentDocument() == document; }, 20000))
        return fail("the document never reached the editor");
    if (!showToolsTab(display, controller.palletteController()))
        return fail("a click on the tools tab did not show the tools");
    RKEditorView *canvas = controller.editorView();
    RKPalletteUIController *palette = controller.palletteController();
    // Maps the point anew on each call instead of keeping screen positions, so a canvas that has
    // moved or been rescaled in between is still hit at the right place.
    const auto onScreen = [&](QPointF imagePoint) { return canvasPointOnScreen(canvas, imagePoint); };
    // Fetches the list again on each call, so a count taken after a drag includes what the drag
    // added. The background picture must not be in it, as the first entry is expected to be the
    // first thing drawn.
    const auto annotations = [&] { return document->getAnnotationWithOutImageOrCanvasOrLockedObject(); };
    // Clicks the middle of the tool's cell through the server, then waits until the palette
    // reports that tool. The palette gives its active tool as text, so 1001 is compared as "1001".
    // Returns false when the tool never becomes active.
    const auto chooseTool = [&](int tool) {
        QAbstractButton *cell = palette->toolButton(tool);
        clickOnScreen(display, cell->mapToGlobal(cell->rect().center()));
        return testsupport::spinUntil([&] { return palette->getActiveToolId() == QString::number(tool); });
    };

    // A rectangle and a line, each drawn with its tool.
    const struct {
        // The order of the rows matters: tool 1001 comes first and so gives the rectangle at index
        // 0 of the annotations, and tool 1003 gives the line at index 1.
        int tool;
        // Image points where the drag starts and ends. The two areas do not overlap, so the second
        // drag does not begin on the first annotation.
        QPointF from, to;
    } drawings[] = {{1001, {50, 50}, {150, 120}}, {1003, {200, 200}, {320, 250}}};
    for (const auto &d : drawings) {
        if (!chooseTool(d.tool))
            return fail("the cell of tool %d did not choose it", d.tool);
        // Counting from the number before the drag lets the same check serve each row: 0 becomes 1
        // for the rectangle, 1 becomes 2 for the line.
        const qsizetype before = annotations().size();
        dragOnScreen(display, onScreen(d.from), onScreen(d.to));
        if (!testsupport::spinUntil([&] { return annotations().size() == before + 1; }))
            return fail("the drag with tool %d drew nothing", d.tool);
    }
    const auto drawn = annotations();
    // QList::value returns a null pointer for an index past the end, so a short list is caught by
    // the null checks below instead of being read out of bounds.
    const std::shared_ptr<RKDrawableObject> shape = drawn.value(0), line = drawn.value(1);
    if (!shape || !line || shape->className() != QStringLiteral("RKShapeText") ||
        line->className() != QStringLiteral("RKStraightLine"))
        return fail("the drags drew %s and %s", shape ? qPrintable(shape->className()) : "nothing",
                    line ? qPrintable(line->className()) : "nothing");

    // Both selected with Ctrl+A: the one panel of the pair.
    if (!chooseTool(3001))
        return fail("the selection cell did not choose the selection tool");
    // (380, 280) lies inside the picture but outside both drawings, which end at (150, 120) and
    // (320, 250). The pointer therefore rests over bare canvas, not over the palette, when Ctrl+A
    // is pressed.
    testsupport::movePointerUntilArrived(display, onScreen({380, 280}));
    if (!testsupport::pressKeys(display, {kControlKey, 'a'}))
        return fail("Ctrl+A could not be pressed");
    if (!testsupport::spinUntil([&] { return engine->selectedObjects().size() == 2; }))
        return fail("Ctrl+A selected %d annotations", int(engine->selectedObjects().size()));
    RKPanelView *view = nullptr;
    // The panel is looked up again on every poll, because the palette may swap its view while the
    // selection changes. The cast gives null for a view of another type, and the object name tells
    // the common panel from other panels of the same type. After success the pointer is kept for
    // all the later stages.
    if (!testsupport::spinUntil([&] {
            view = qobject_cast<RKPanelView *>(palette->shownPropertiesView());
            return view && view->objectName() == QStringLiteral("RKCommonPropertiesHandler") &&
                   view->isVisible() && view->isEnabled();
        }))
        return fail("the two selected annotations show no common panel");
    // The sections either of them carries, and none that neither does.
    const struct {
        QString key;
        bool shown;
    } sections[] = {{kFillStyleKey, true},
                    {kStrokeWidthKey, true},
                    {kStrokeStyleKey, true},
                    {kShadowKey, true},
                    {kDoubleEndedKey, false}};
    // Each key must have a control, even the one expected to be out of sight: a section that does
    // not apply is hidden, not absent. isVisibleTo asks whether the control would show within the
    // panel, whatever the state of the widgets above the panel.
    for (const auto &section : sections) {
        QWidget *control = view->control(section.key);
        if (!control || control->isVisibleTo(view) != section.shown)
            return fail("the control of %s is %s", qPrintable(section.key),
                        section.shown ? "not shown" : "shown");
    }
    // The rectangle's fill styles are offered; the glossy fill, which it does not take, is not.
    auto *fill = qobject_cast<QComboBox *>(view->control(kFillStyleKey));
    // findData returns -1 when no entry carries the value, so the entry with data 3 has to be
    // missing and the one with data 1 present.
    if (fill->findData(3) >= 0 || fill->findData(1) < 0)
        return fail("the fill pop-up offers %d styles, glossy %s", fill->count(),
                    fill->findData(3) >= 0 ? "among them" : "not");
    auto *shadowBox = qobject_cast<QCheckBox *>(view->control(kShadowKey));
    const bool shadowsDiffer = shape->valueForKey(QStringLiteral("shadowCheck")).toBool() !=
                               line->valueForKey(QStringLiteral("shadowCheck")).toBool();
    // Compares two truth values, so it catches both mistakes: a mixed display for shadows that
    // agree, and a plain one for shadows that differ. With one shadow on and the other off, for
    // example, the box has to be partially checked.
    if ((shadowBox->checkState() == Qt::PartiallyChecked) != shadowsDiffer)
        return fail("the shadow switch shows state %d for shadows that %s", int(shadowBox->checkState()),
                    shadowsDiffer ? "differ" : "agree");

    // One drag of the thickness slider: both follow, and one undo takes both back.
    const double shapeBefore = shape->valueForKey(QStringLiteral("strokeWidth")).toDouble();
    // Both widths are kept apart because they need not be equal at the start, and the undo has to
    // return each annotation to its own.
    const double lineBefore = line->valueForKey(QStringLiteral("strokeWidth")).toDouble();
    // The section's key with ".slider" added names the slider inside it, while the bare key names
    // the section's control that was checked above.
    auto *slider = qobject_cast<QSlider *>(view->control(kStrokeWidthKey + QStringLiteral(".slider")));
    if (!slider || !slider->isEnabled())
        return fail("the panel has no thickness slider to drag");
    const QPoint knob = knobOf(slider);
    // The drag goes right by a third of the slider's width, for example 60 pixels on a slider 180
    // wide. The value this gives depends on the slider's range, so it is read back afterwards and
    // not assumed.
    dragOnScreen(display, knob, knob + QPoint(slider->width() / 3, 0));
    const int dragged = slider->value();
    // The slider works in whole numbers while the annotations store a double, so widths are
    // rounded before they are compared.
    const auto width = [](const std::shared_ptr<RKDrawableObject> &object) {
        return qRound(object->valueForKey(QStringLiteral("strokeWidth")).toDouble());
    };
    // The new value must be above the larger of the two old widths. With widths 3 and 5 and a
    // slider left at 5, the second annotation would match without having followed the slider, so
    // only a value above 5 proves that both changed.
    if (dragged <= qMax(qRound(shapeBefore), qRound(lineBefore)))
        return fail("the drag left the slider at %d", dragged);
    if (!testsupport::spinUntil([&] { return width(shape) == dragged && width(line) == dragged; }))
        return fail("after the slider went to %d the rectangle is %d and the line %d wide", dragged,
                    width(shape), width(line));
    const std::shared_ptr<RKUndoManager> undo = document->undoManager();
    if (!undo || !undo->canUndo())
        return fail("the drag left nothing to undo");
    // Ctrl+Z takes both back in one step, and the panel shows the widths it gave back: the shared one, or
    // the mixed display when they were not the same.
    const auto widthShown = [&]() -> QString { return view->valueLabel(kStrokeWidthKey)->text(); };
    // The trailing space ends the number, so that startsWith cannot take a longer one for it: "3 "
    // does not match a label that begins with "30", while "3" alone would.
    const QString shownBefore = qRound(shapeBefore) == qRound(lineBefore)
                                    ? QString::number(qRound(shapeBefore)) + QLatin1Char(' ')
                                    : QStringLiteral("--");
    if (!testsupport::pressKeys(display, {kControlKey, 'z'}))
        return fail("Ctrl+Z could not be pressed");
    // Only the rectangle is waited for. The line is then read once, without a wait, because a
    // single undo step has to bring both back together; a second step left on the stack would show
    // here as a line still at the dragged width.
    if (!testsupport::spinUntil([&] { return width(shape) == qRound(shapeBefore); }))
        return fail("Ctrl+Z left the rectangle %d wide (%g before)", width(shape), shapeBefore);
    if (width(line) != qRound(lineBefore))
        return fail("one undo left the line %d wide (%g before)", width(line), lineBefore);
    // The label gets a wait of its own, since the panel may be refreshed later than the
    // annotations change.
    if (!testsupport::spinUntil([&] { return widthShown().startsWith(shownBefore); }))
        return fail("after the undo the panel shows the width \"%s\", not \"%s\"", qPrintable(widthShown()),
                    qPrintable(shownBefore));
    // The redo checks that the panel follows in this direction too. It also leaves the dragged
    // width in place, so that is the width held by the XML taken further down.
    if (!testsupport::pressKeys(display, {kControlKey, kShiftKey, 'z'}))
        return fail("Ctrl+Shift+Z could not be pressed");
    const QString shownDragged = QString::number(dragged) + QLatin1Char(' ');
    if (!testsupport::spinUntil(
            [&] { return width(shape) == dragged && widthShown().startsWith(shownDragged); }))
        return fail("after the redo the rectangle is %d wide and the panel shows \"%s\"", width(shape),
                    qPrintable(widthShown()));

    // The shadow switch clicked: both take its state, which is no longer mixed.
    clickOnScreen(display, shadowBox->mapToGlobal(QPoint(8, shadowBox->height() / 2)));
    if (!testsupport::spinUntil([&] { return shadowBox->checkState() != Qt::PartiallyChecked; }))
        return fail("the shadow switch stayed mixed after a click");
    // The wanted state is read from the switch itself, so the comparison holds whichever way the
    // click turned it.
    const bool on = shadowBox->checkState() == Qt::Checked;
    if (!testsupport::spinUntil([&] {
            return shape->valueForKey(QStringLiteral("shadowCheck")).toBool() == on &&
                   line->valueForKey(QStringLiteral("shadowCheck")).toBool() == on;
        }))
        return fail("the shadow switch went %s but the two did not follow", on ? "on" : "off");

    // "Solid" chosen from the fill pop-up's list: the rectangle's fill goes on by the shape panel's rule,
    // the line, which has no fill, stays as it is, and Ctrl+Z gives the rectangle back exactly.
    const QByteArray shapeXml = testsupport::annotationXml(*shape),
                     lineXml = testsupport::annotationXml(*line);
    // The fill has to start at style 0, or finding style 1 after the choice would prove nothing.
    if (shape->valueForKey(QStringLiteral("style")).toInt() != 0)
        return fail("the rectangle was drawn with a fill");
    clickOnScreen(display, fill->mapToGlobal(fill->rect().center()));
    QAbstractItemView *list = fill->view();
    // The list must be on screen before a row's position is asked for, as the next click is aimed
    // at that position.
    if (!testsupport::spinUntil([&] { return list->isVisible(); }))
        return fail("a click on the fill pop-up opened no list");
    // findData turns the value 2 into a row, so the test does not depend on the order of the
    // entries. visualRect answers in the coordinates of the list's viewport, which is why the
    // viewport and not the list maps the point to the screen.
    const QRect solid = list->visualRect(fill->model()->index(fill->findData(2), 0));
    clickOnScreen(display, list->viewport()->mapToGlobal(solid.center()));
    // One choice changes two values: the style goes from 0 to 1, which turns the fill on, and the
    // fill style takes the entry's data, 2.
    if (!testsupport::spinUntil([&] {
            return shape->valueForKey(QStringLiteral("style")).toInt() == 1 &&
                   shape->valueForKey(QStringLiteral("fillStyle")).toInt() == 2;
        }))
        return fail("the solid fill left the rectangle's fill %d of style %d",
                    shape->valueForKey(QStringLiteral("style")).toInt(),
                    shape->valueForKey(QStringLiteral("fillStyle")).toInt());
    // Comparing the whole XML catches a change in any saved property of the line, not just in its
    // fill.
    if (testsupport::annotationXml(*line) != lineXml)
        return fail("the fill reached the line");
    // The wait runs only if the keys could be pressed. A single undo has to restore the style and
    // the fill style together, as the XML must match byte for byte.
    if (!testsupport::pressKeys(display, {kControlKey, 'z'}) ||
        !testsupport::spinUntil([&] { return testsupport::annotationXml(*shape) == shapeXml; }))
        return fail("Ctrl+Z left the rectangle as\n%s\nnot\n%s",
                    testsupport::annotationXml(*shape).constData(), shapeXml.constData());
    std::printf("the common panel changed both annotations\n");
    return 0;
}

// Registration happens while the program's static objects are initialised, so the name is known
// before a test asks for it. The same name has to be given to runChildProcessOnDisplay below. The
// result is kept so that the test can assert it.
const bool kChildRegistered = testsupport::registerChildProcess(QStringLiteral("mixed-selection-panel"),
                                                                changeBothThroughTheCommonPanel);

// Two blurs and a rectangle, each drawn with its tool, selected with Ctrl+A: the panel shows the blur's
// section beside the rectangle's; a drag of its intensity slider and a kind chosen from its pop-up reach
// both blurs and not the rectangle, and one Ctrl+Z takes each change back from both.
int changeTwoBlursThroughTheCommonPanel()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    RKEngine *engine = RKEngine::sharedEngine();
    QTemporaryDir folder;

    PolishedWindow window;
    RKMainUIController controller(&window);
    RKMainMenu menu;
    controller.installIn(menu);
    for (QAction *item : menu.menuBar()->actions())
        window.menuBar()->addAction(item);
    window.resize(1200, 760);
    window.show();
    window.activateWindow();
    if (!testsupport::spinUntil([&] { return window.isActiveWindow(); }, 20000))
        return fail("the window never became the active window");
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(230, 230, 230));
    auto document = imagetest::newDocument(folder.filePath(QStringLiteral("Blurs.ravik")), picture);
    engine->setActiveDocument(document);
    RKEditorViewController *editor = controller.editorViewController();
    if (!testsupport::spinUntil([&] { return editor->currentDocument() == document; }, 20000))
        return fail("the document never reached the editor");
    if (!showToolsTab(display, controller.palletteController()))
        return fail("a click on the tools tab did not show the tools");
    RKEditorView *canvas = controller.editorView();
    RKPalletteUIController *palette = controller.palletteController();
    const auto onScreen = [&](QPointF imagePoint) { return canvasPointOnScreen(canvas, imagePoint); };
    const auto annotations = [&] { return document->getAnnotationWithOutImageOrCanvasOrLockedObject(); };
    const auto chooseTool = [&](int tool) {
        QAbstractButton *cell = palette->toolButton(tool);
        clickOnScreen(display, cell->mapToGlobal(cell->rect().center()));
        return testsupport::spinUntil([&] { return palette->getActiveToolId() == QString::number(tool); });
    };

    const struct {
        // The two rows of tool 1010 come first, so the blurs are at index 0 and 1 and the
        // rectangle of tool 1001 at index 2. The three areas are clear of each other and of (380,
        // 280), where the pointer rests later.
        int tool;
        QPointF from, to;
    } drawings[] = {
        {1010, {30, 30}, {130, 110}}, {1010, {240, 40}, {360, 130}}, {1001, {60, 180}, {200, 260}}};
    for (const auto &d : drawings) {
        if (!chooseTool(d.tool))
            return fail("the cell of tool %d did not choose it", d.tool);
        const qsizetype before = annotations().size();
        dragOnScreen(display, onScreen(d.from), onScreen(d.to));
        if (!testsupport::spinUntil([&] { return annotations().size() == before + 1; }))
            return fail("the drag with tool %d drew nothing", d.tool);
    }
    const auto drawn = annotations();
    const std::shared_ptr<RKDrawableObject> first = drawn.value(0), second = drawn.value(1),
                                            shape = drawn.value(2);
    // The null checks come first in the chain, so className is not called on a missing annotation.
    // The rectangle only has to exist; the class is checked for the two blurs.
    if (!first || !second || !shape || first->className() != QStringLiteral("RKBlur") ||
        second->className() != QStringLiteral("RKBlur"))
        return fail("the drags drew no two blurs");

    if (!chooseTool(3001))
        return fail("the selection cell did not choose the selection tool");
    testsupport::movePointerUntilArrived(display, onScreen({380, 280}));
    if (!testsupport::pressKeys(display, {kControlKey, 'a'}))
        return fail("Ctrl+A could not be pressed");
    if (!testsupport::spinUntil([&] { return engine->selectedObjects().size() == 3; }))
        return fail("Ctrl+A selected %d annotations", int(engine->selectedObjects().size()));
    RKPanelView *view = nullptr;
    if (!testsupport::spinUntil([&] {
            view = qobject_cast<RKPanelView *>(palette->shownPropertiesView());
            return view && view->objectName() == QStringLiteral("RKCommonPropertiesHandler") &&
                   view->isVisible() && view->isEnabled();
        }))
        return fail("the three selected annotations show no common panel");
    const QString intensityKey = kBlurIntensityKey + QStringLiteral(".slider");
    // These controls have to be enabled as well as shown. The stroke width slider comes from the
    // rectangle, so finding it beside the two blur controls shows that the sections of both kinds
    // are joined in one panel.
    for (const QString &key : {kBlurTypeKey, intensityKey, kStrokeWidthKey + QStringLiteral(".slider")}) {
        QWidget *control = view->control(key);
        if (!control || !control->isVisibleTo(view) || !control->isEnabled())
            return fail("the panel shows no %s control to use", qPrintable(key));
    }
    auto *kinds = qobject_cast<QComboBox *>(view->control(kBlurTypeKey));
    const int sharedKind = first->valueForKey(QStringLiteral("blurType")).toInt();
    // The index is checked as well because a pop-up with nothing chosen has index -1 and empty
    // data, which toInt turns into 0. That would pass for a match if the blurs were of kind 0.
    if (kinds->currentData().toInt() != sharedKind || kinds->currentIndex() < 0)
        return fail("the blur pop-up shows kind %d for two blurs of kind %d", kinds->currentData().toInt(),
                    sharedKind);

    // Taken before the first change to the blurs and compared after both the intensity drag and
    // the choice of a kind, as neither may touch the rectangle.
    const QByteArray shapeXml = testsupport::annotationXml(*shape);
    const auto intensity = [](const std::shared_ptr<RKDrawableObject> &blur) {
        return qRound(blur->valueForKey(QStringLiteral("blurIntensity")).toDouble());
    };
    const int firstBefore = intensity(first), secondBefore = intensity(second);
    auto *slider = qobject_cast<QSlider *>(view->control(intensityKey));
    const QPoint knob = knobOf(slider);
    dragOnScreen(display, knob, knob + QPoint(slider->width() / 4, 0));
    const int dragged = slider->value();
    // The value has to move away from the first blur's old intensity, or the wait below could be
    // met by a blur that never changed.
    if (dragged == firstBefore)
        return fail("the drag left the intensity slider at %d", dragged);
    if (!testsupport::spinUntil([&] { return intensity(first) == dragged && intensity(second) == dragged; }))
        return fail("after the slider went to %d the blurs are %d and %d strong", dragged, intensity(first),
                    intensity(second));
    if (testsupport::annotationXml(*shape) != shapeXml)
        return fail("the blur's intensity reached the rectangle");
    if (!testsupport::pressKeys(display, {kControlKey, 'z'}))
        return fail("Ctrl+Z could not be pressed");
    // As with the widths, the wait is for one blur and the other is then read at once, so a drag
    // recorded as a separate step for each blur would fail here.
    if (!testsupport::spinUntil([&] { return intensity(first) == firstBefore; }))
        return fail("Ctrl+Z left the first blur %d strong (%d before)", intensity(first), firstBefore);
    if (intensity(second) != secondBefore)
        return fail("one undo left the second blur %d strong (%d before)", intensity(second), secondBefore);

    // "Pixellate" chosen from the pop-up's list: both blurs take it, one undo gives both their kind back.
    const QByteArray firstXml = testsupport::annotationXml(*first),
                     secondXml = testsupport::annotationXml(*second);
    // The same number serves twice: as the data of the pop-up's entry and as the blurType the
    // annotations must then hold.
    const int pixellate = 3;
    clickOnScreen(display, kinds->mapToGlobal(kinds->rect().center()));
    QAbstractItemView *list = kinds->view();
    if (!testsupport::spinUntil([&] { return list->isVisible(); }))
        return fail("a click on the blur pop-up opened no list");
    const QRect item = list->visualRect(kinds->model()->index(kinds->findData(pixellate), 0));
    clickOnScreen(display, list->viewport()->mapToGlobal(item.center()));
    const auto kindOf = [](const std::shared_ptr<RKDrawableObject> &blur) {
        return blur->valueForKey(QStringLiteral("blurType")).toInt();
    };
    if (!testsupport::spinUntil([&] { return kindOf(first) == pixellate && kindOf(second) == pixellate; }))
        return fail("the blurs are of kinds %d and %d after Pixellate was chosen", kindOf(first),
                    kindOf(second));
    if (testsupport::annotationXml(*shape) != shapeXml)
        return fail("the blur's kind reached the rectangle");
    // The XML was taken after the intensity had been undone, so one press has to restore the kinds
    // and leave everything else of both blurs as it was.
    if (!testsupport::pressKeys(display, {kControlKey, 'z'}) || !testsupport::spinUntil([&] {
            return testsupport::annotationXml(*first) == firstXml &&
                   testsupport::annotationXml(*second) == secondXml;
        }))
        return fail("one Ctrl+Z left the blurs of kinds %d and %d", kindOf(first), kindOf(second));
    std::printf("the common panel changed both blurs\n");
    return 0;
}

const bool kBlursChildRegistered = testsupport::registerChildProcess(QStringLiteral("mixed-selection-blurs"),
                                                                     changeTwoBlursThroughTheCommonPanel);

} // namespace

// The test process opens no window itself. It starts an X server, hands its display name to the
// child and judges the child by its exit code, with the child's output as the failure text. The
// server object stays in scope until the child has finished.
TEST(MixedSelectionPanelOnScreen, CtrlAShowsOnePanelWhoseSliderAndShadowSwitchChangeBothInOneUndoStep)
{
    ASSERT_TRUE(kChildRegistered);
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("mixed-selection-panel"),
                                                               server->displayName(), 180000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}

// Uses a server and a child process of its own, so no window, selection or undo history carries
// over from the test above.
TEST(MixedSelectionPanelOnScreen,
     TwoBlursAndARectangleShowTheBlurSectionWhoseChangesReachBothBlursInOneUndoStep)
{
    ASSERT_TRUE(kBlursChildRegistered);
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("mixed-selection-blurs"),
                                                               server->displayName(), 180000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
