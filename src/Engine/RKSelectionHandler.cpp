/*
 * Decides what a press means and which handler carries it on. mouseDown asks hitTest for a
 * candidate, selectHandler updates the selection and may push the candidate's handler, and
 * whatever then lies on top of the stack gets the same press; if that is still this handler, the
 * rubber band takes it. The gesture handlers are shared members, so pointer comparisons tell them
 * apart and their state lasts from press to press. Key handling goes past the stack: arrow keys
 * call the dragger directly.
 */
#include "Engine/RKSelectionHandler.h"

#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/IRKEngine.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKDeselectHandler.h"
#include "Engine/RKDragger.h"
#include "Engine/RKEditor.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKGuideLines.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Engine/RKResizer.h"
#include "Engine/RKRotator.h"
#include "Engine/RKRubberbandSelector.h"

#include <QWidget>
#include <algorithm>

namespace {

// Larger than any knob in screen points.
constexpr double kHitMargin = 24.0;

} // namespace

// Each gesture handler is made once, with the same data source, and reused for every press.
// selectHandler relies on this when it compares a candidate with mDragger and mDeselectHandler.
RKSelectionHandler::RKSelectionHandler(RKObjectCreatorDataSource *dataSource)
    : RKBaseEventHandler(dataSource), mResizer(std::make_shared<RKResizer>(dataSource)),
      mDragger(std::make_shared<RKDragger>(dataSource)), mEditor(std::make_shared<RKEditor>(dataSource)),
      mRotator(std::make_shared<RKRotator>(dataSource)),
      mDeselectHandler(std::make_shared<RKDeselectHandler>(dataSource)),
      mRubberbandSelector(std::make_shared<RKRubberbandSelector>(dataSource))
{
}

RKSelectionHandler::~RKSelectionHandler() = default;

// Null when the data source is not an IRKEngine. The event entry points return early then;
// selectHandler and selectAnnotation do not check and need an engine to be there.
IRKEngine *RKSelectionHandler::engine() const
{
    return dynamic_cast<IRKEngine *>(dataSource());
}

QRectF RKSelectionHandler::hitWalkReach(const RKDrawableObject &annotation)
{
    // Far from an annotation, its knobs and its rotation zones nothing can hit.
    const double zoom = std::max(annotation.zoomFactor(), 0.01);
    // The margin is in screen points and is divided by the zoom to get the annotation's units: at
    // zoom 0.5 the 24 points of kHitMargin become 48 units. The floor of 0.01 keeps the division
    // from blowing up at zoom 0.
    const double margin = (kHitMargin + 2 * kRotationOffset) / zoom;
    return annotation.hitReach().adjusted(-margin, -margin, margin, margin);
}

std::shared_ptr<RKEventHandler> RKSelectionHandler::kindHandler(const RKDrawableObject &annotation,
                                                                int32_t hitPart)
{
    const QString className = annotation.handlerClassForHitPart(hitPart);
    if (className.isEmpty())
        return nullptr;
    // One handler per class, made on first use, so that it keeps its state across presses.
    auto &handler = mKindHandlers[className];
    // If the registry yields no usable handler, the stored entry stays null, so the next press
    // tries again and the caller uses its own fallback.
    if (!handler)
        handler = std::dynamic_pointer_cast<RKEventHandler>(
            RKEngineClassRegistry::createEntry(className, dataSource()));
    return handler;
}

// Walks from the end of the list, which is the front, to the back. The first hit becomes the
// candidate, and after that only a knob of a selected annotation can replace it, which ends the
// walk at once. For example, when the body of A lies over a resize knob of the selected B, A is
// noted first with the dragger, then B with its knob handler is returned. The walk also has side
// effects: it sets the deselect handler's annotation and may change the cursor.
RKSelectionInfo RKSelectionHandler::hitTest(QPointF point, const RKEvent &event)
{
    RKSelectionInfo info;
    IRKEngine *source = engine();
    if (!source)
        return info;
    const bool command = event.hasModifier(kCommandKeyMask);
    bool found = false;
    const RKAnnotationList annotations = dataSource()->getAnnotations();
    for (auto it = annotations.crbegin(); it != annotations.crend(); ++it) {
        const std::shared_ptr<RKDrawableObject> &annotation = *it;
        if (!hitWalkReach(*annotation).contains(point))
            continue;
        // The code is rewritten before the switch, so the text cases below are reached only when
        // the click count is not 1.
        int32_t code = annotation->hitTest(point);
        // A single click on text moves its annotation; the double click edits the text.
        if ((code == kHitText || code == kHitTextOther) && event.clickCount() == 1)
            code = kHitBody;
        switch (code) {
        case kHitResizeKnob:
        case kHitControlPoint:
        case kHitRotate:
        case kHitTextResize: {
            // A knob of a selected annotation wins over anything in front of it.
            if (!annotation->selectionState() && found)
                continue;
            // A handler named by the annotation's kind comes first, and the shared ones are
            // fallbacks. kHitTextResize has no fallback.
            std::shared_ptr<RKEventHandler> handler = kindHandler(*annotation, code);
            if (!handler && code == kHitResizeKnob)
                handler = mResizer;
            else if (!handler && code == kHitControlPoint)
                handler = mEditor;
            else if (!handler && code == kHitRotate)
                handler = mRotator;
            // Without a handler the knob counts as missed, and the walk goes on to what lies
            // behind it.
            if (!handler)
                continue;
            info = {annotation, handler, code};
            if (annotation->selectionState())
                return info;
            found = true;
            break;
        }
        case kHitBody:
            if (found)
                continue;
            if (command) {
                // The deselect handler is shared, so it must be told which annotation this press
                // is about before it is pushed.
                mDeselectHandler->setAnnotation(annotation);
                info = {annotation, mDeselectHandler, kHitBody};
            } else {
                info = {annotation, mDragger, kHitBody};
                // The closed hand shows only when the press can start a move, which a locked
                // annotation does not allow.
                if (annotation->selectionState() && !annotation->isLocked()) {
                    if (RKCursorController *cursors = source->cursorManager()) {
                        cursors->setCurrentCursor(QCursor(Qt::ClosedHandCursor));
                        cursors->updateCursor();
                    }
                }
            }
            found = true;
            break;
        case kHitText:
        case kHitTextOther:
            if (found)
                continue;
            // A kind without an in-place editor of its own moves on a double click too.
            if (auto editor = kindHandler(*annotation, code))
                info = {annotation, editor, code};
            else
                info = {annotation, mDragger, kHitBody};
            found = true;
            break;
        case kHitCanvas:
            if (found)
                continue;
            if (command) {
                mDeselectHandler->setAnnotation(annotation);
                info = {annotation, mDeselectHandler, kHitCanvas};
            } else {
                // Naming this handler itself means that selectHandler pushes nothing, so a press
                // on the canvas selects it and then starts a rubber band.
                info = {annotation, shared_from_this(), kHitCanvas};
            }
            found = true;
            break;
        default:
            break;
        }
    }
    return info;
}

void RKSelectionHandler::mouseDown(const RKEvent &event)
{
    RKBaseEventHandler::mouseDown(event);
    IRKEngine *source = engine();
    if (!source)
        return;
    const RKSelectionInfo info =
        hitTest(dataSource()->convertPointFromWindow(event.locationInWindow()), event);
    // The data source's event manager stands in when this handler is on no stack of its own.
    RKEventManager *stack = owningStack() ? owningStack() : dataSource()->getEventManager();
    if (info.sEventHandler) {
        selectHandler(info.sEventHandler, info.sAnnotation, event);
        // selectHandler reports nothing back, so the top of the stack tells whether it pushed a
        // handler.
        const auto top = stack->currentEventHandler();
        if (top && top.get() != this) {
            top->mouseDown(event);
            return;
        }
    } else {
        source->setSelection(nullptr);
    }
    // Reached when nothing was hit, and also for the canvas, a locked annotation without Command,
    // or a knob while several objects are selected.
    pushAndForward(mRubberbandSelector, event);
}

void RKSelectionHandler::pushAndForward(const std::shared_ptr<RKEventHandler> &handler, const RKEvent &event)
{
    RKEventManager *stack = owningStack() ? owningStack() : dataSource()->getEventManager();
    stack->pushEventHandler(handler);
    // The press was delivered before the handler was on the stack, so it is passed on by hand; the
    // rubber band takes its anchor from it.
    handler->mouseDown(event);
}

void RKSelectionHandler::selectHandler(const std::shared_ptr<RKEventHandler> &handler,
                                       const std::shared_ptr<RKDrawableObject> &annotation,
                                       const RKEvent &event)
{
    IRKEngine *source = engine();
    // Selecting comes first because the count below must include this annotation: a Shift press on
    // a knob of a second annotation makes two selected, so no knob gesture starts.
    if (!annotation->selectionState())
        selectAnnotation(annotation, event);
    // Knob gestures work on a single selection only.
    if (handler != mDragger && handler != mDeselectHandler && source->selectedObjects().size() > 1)
        return;
    RKEventManager *stack = owningStack() ? owningStack() : dataSource()->getEventManager();
    if (handler == stack->currentEventHandler() || handler.get() == this)
        return;
    // A locked annotation can be selected and deselected but gets no gesture that would change it.
    if (annotation->isLocked() && handler != mDeselectHandler)
        return;
    stack->pushEventHandler(handler);
}

// Without Shift or Command the annotation replaces the selection; with either it is added. Command
// also sets the knob kinds: the new annotation gets kind 1 if nothing was selected or if the only
// selected object is the canvas, and a single earlier object goes back to kind 0. With two or more
// already selected the kinds are left alone.
void RKSelectionHandler::selectAnnotation(const std::shared_ptr<RKDrawableObject> &annotation,
                                          const RKEvent &event)
{
    IRKEngine *source = engine();
    const bool shift = event.hasModifier(kShiftKeyMask);
    const bool command = event.hasModifier(kCommandKeyMask);
    if (!shift && !command) {
        source->setSelection(annotation);
        return;
    }
    if (command) {
        const RKAnnotationList selection = source->selectedObjects();
        if (selection.isEmpty()) {
            annotation->changeSelectionKnobTo(1);
        } else if (selection.size() == 1) {
            selection.first()->changeSelectionKnobTo(0);
            const auto document = std::dynamic_pointer_cast<RKImageDocument>(source->getActiveDocument());
            if (document && document->annotationContainer()->isCanvas(selection.first()))
                annotation->changeSelectionKnobTo(1);
        }
    }
    source->addToSelection(annotation);
}

void RKSelectionHandler::keyDown(const RKEvent &event)
{
    IRKEngine *source = engine();
    if (!source)
        return;
    // Ctrl+B and Ctrl+I: bold and italic for a selected text.
    constexpr uint16_t kLetterBKeyCode = 11;
    constexpr uint16_t kLetterIKeyCode = 34;
    if (event.hasModifier(kCommandKeyMask) &&
        (event.keyCode() == kLetterBKeyCode || event.keyCode() == kLetterIKeyCode)) {
        const RKAnnotationList selected = source->selectedObjects();
        if (!selected.isEmpty())
            selected.front()->toggleFontTrait(event.keyCode() == kLetterBKeyCode ? 2 : 1);
        return;
    }
    switch (event.keyCode()) {
    case kDeleteKeyCode:
    case kForwardDeleteKeyCode:
        source->deleteSelectedObject();
        return;
    case kEscapeKeyCode:
        source->setSelection(nullptr);
        return;
    default:
        break;
    }
    QPointF offset;
    if (!arrowKeyOffset(event, false, offset))
        return;
    // Right after a guide line appears, a few presses stay on it.
    if (mDragger->isGuidelineDelayRequired() || mDragger->tickCount() != 0) {
        // With a tick count of 3, two presses are swallowed as it falls to 2 and 1, and the third
        // brings it to 0 and moves the objects. keyUp resets the count.
        mDragger->setTickCount(mDragger->tickCount() - 1);
        if (mDragger->tickCount() > 0)
            return;
    }
    mDragger->moveObjects(offset);
}

void RKSelectionHandler::clearGuides()
{
    RKGuideLines *guides = RKGuideLines::shared();
    if (!guides || !dataSource() || !dataSource()->guideLinesNeeded())
        return;
    guides->cleanAllLines();
    // The area the lines covered must be repainted before its bounds are reset, or the old lines
    // would stay on screen.
    if (!guides->refreshBounds().isEmpty())
        dataSource()->setNeedsDisplayInRect(guides->refreshBounds());
    guides->resetRefreshBounds();
}

void RKSelectionHandler::keyUp(const RKEvent &)
{
    clearGuides();
    // Releasing a key ends the hold at a guide line, so the next press moves at once unless a new
    // guide line asks for the delay.
    mDragger->setTickCount(0);
    mDragger->setGuidelineDelayRequired(false);
}

void RKSelectionHandler::cleanUpDanglingObject()
{
    clearGuides();
}

void RKSelectionHandler::flagsChanged(const RKEvent &event)
{
    IRKEngine *source = engine();
    if (!source)
        return;
    const RKAnnotationList selection = source->selectedObjects();
    // With several objects selected, or none, the modifier leaves the knob kinds as they are.
    if (selection.size() == 1)
        selection.first()->changeSelectionKnobTo(event.hasModifier(kCommandKeyMask) ? 1 : 0);
    // The cursor follows the new modifiers at once, at the last pointer position.
    mouseMoved(RKEvent(RKEvent::Type::MouseMoved, mLastMousePoint, event.modifierFlags(), 0));
}

void RKSelectionHandler::mouseMoved(const RKEvent &event)
{
    RKBaseEventHandler::mouseMoved(event);
    // Stored before the checks below, so that flagsChanged and beginEventHandler can replay the
    // position even if no cursor controller was there at the time.
    mLastMousePoint = event.locationInWindow();
    IRKEngine *source = engine();
    RKCursorController *cursors = source ? source->cursorManager() : nullptr;
    if (!cursors)
        return;
    const RKAnnotationList selection = source->selectedObjects();
    // Only the last selected object decides: if it is locked, the normal cursor shows even over
    // another object's knobs.
    if (!selection.isEmpty() && !selection.last()->isLocked()) {
        cursors->setResizeCursorAtPoint(dataSource()->convertPointFromWindow(event.locationInWindow()),
                                        &event);
    } else {
        cursors->resetCursorToNormalState();
        cursors->updateCursor();
    }
}

void RKSelectionHandler::beginEventHandler()
{
    // Replays the last pointer position without modifiers, so the cursor is right before the mouse
    // moves again.
    mouseMoved(RKEvent(RKEvent::Type::MouseMoved, mLastMousePoint, 0, 0));
}

QRectF RKSelectionHandler::activeCursorRectangle() const
{
    IRKEngine *source = engine();
    QWidget *view = source ? source->getView() : nullptr;
    return view ? QRectF(view->visibleRegion().boundingRect()) : QRectF();
}

void ravikRegisterRKSelectionHandler()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKSelectionHandler"),
                                              RKEngineClassRegistry::entryFactoryOf<RKSelectionHandler>());
}
