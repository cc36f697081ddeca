/*
 * Turns mouse and key events over a page into marked areas. The common handler stores the event's
 * point, asks the subclass which action it means (create, select, close box or nothing), carries
 * that action out and then tells the behaviours. Gestures that last from press to release run as
 * temporary handlers on a stack, whose top one gets the drags. The areas themselves live in the
 * controller and change through methods that register undo steps, while the handler keeps its own
 * list of the selected ones. In page-element mode the page is asked through callbacks, and a
 * generation number separates current answers from old ones.
 */
#include "Capture/Web/RKWebSelectionHandlers.h"

#include "Capture/RKCaptureShapeCreator.h"
#include "Capture/RKCaptureShapeObject.h"
#include "Capture/RKCoordinatePanelBehavior.h"
#include "Capture/Web/RKCustomWebView.h"
#include "Capture/Web/RKWebCaptureController.h"
#include "Capture/Web/RKWebCaptureCursorBehavior.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKBaseSelectionHandler.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKUndoManager.h"

#include <QPointer>
#include <QWidget>

// The common handler

RKCommonWebSelectionHandler::RKCommonWebSelectionHandler(RKWebCaptureController *controller)
    : RKBaseEventHandler(controller), mController(controller),
      mGestureStack(std::make_unique<RKEventManager>())
{
}

RKCommonWebSelectionHandler::~RKCommonWebSelectionHandler()
{
    // The handlers on the stack were made with a plain pointer to this object, so they have to go
    // before it does.
    mGestureStack->cleanup();
}

void RKCommonWebSelectionHandler::addBehavior(const std::shared_ptr<RKCaptureEventBehavior> &behavior)
{
    // Null is turned away here, which lets the loops below call the behaviours without checking.
    if (behavior)
        mCaptureBehaviors.append(behavior);
}

RKWebCaptureCursorBehavior *RKCommonWebSelectionHandler::getCursorBehavior() const
{
    // The cast rests on the class name alone, so this text and the behaviour's className() must
    // change together.
    for (const auto &behavior : mCaptureBehaviors)
        if (behavior->className() == QLatin1String("RKWebCaptureCursorBehavior"))
            return static_cast<RKWebCaptureCursorBehavior *>(behavior.get());
    return nullptr;
}

// Null in page-element mode, where the controller adds no panel; callers have to check.
RKCoordinatePanelBehavior *RKCommonWebSelectionHandler::gePanelBehavior() const
{
    for (const auto &behavior : mCaptureBehaviors)
        if (behavior->className() == QLatin1String("RKCoordinatePanelBehavior"))
            return static_cast<RKCoordinatePanelBehavior *>(behavior.get());
    return nullptr;
}

void RKCommonWebSelectionHandler::startBehavior(int behaviorId)
{
    // Id 1 is the controller's kCursorBehavior; the panel's id, 2, passes through without effect.
    if (behaviorId == 1)
        if (RKWebCaptureCursorBehavior *cursor = getCursorBehavior())
            cursor->startBehavior();
}

int RKCommonWebSelectionHandler::getWebCaptureMode() const
{
    return mController ? mController->getWebCaptureMode() : 0;
}

void RKCommonWebSelectionHandler::redraw()
{
    // The empty rectangle is fine because the controller ignores it and repaints everything.
    if (mController)
        mController->setNeedsDisplayInRect({});
}

std::shared_ptr<RKCaptureShapeObject> RKCommonWebSelectionHandler::areaAtIndex(int index) const
{
    const auto &areas = mController->selectedObjects();
    return index >= 0 && index < areas.size() ? areas.at(index) : nullptr;
}

void RKCommonWebSelectionHandler::mouseDown(const RKEvent &event)
{
    // The base class stores the press point, which the choice of action on the next line depends
    // on.
    RKBaseEventHandler::mouseDown(event);
    setActiveAction(getActionTypeOnMouseDownEvent(event));
    if (activeAction() == kSelection) {
        enterSelectionModeEvent(event);
        redraw();
    } else if (activeAction() == kCreation) {
        handleMouseDownInCreationMode(event);
        redraw();
    }
    // Behaviours come last and hear the press whatever the action was, so they see the state it
    // left behind.
    for (const auto &behavior : mCaptureBehaviors)
        behavior->mouseDown(event);
}

void RKCommonWebSelectionHandler::mouseDragged(const RKEvent &event)
{
    RKBaseEventHandler::mouseDragged(event);
    // The action is worked out anew at each drag, and only selection and creation do anything with
    // it.
    setActiveAction(getActionTypeOnMouseDragEvent(event));
    if (activeAction() == kSelection) {
        if (const auto top = mGestureStack->currentEventHandler())
            top->mouseDragged(event);
        redraw();
    } else if (activeAction() == kCreation) {
        handleMouseDragInCreationMode(event);
        redraw();
    }
    for (const auto &behavior : mCaptureBehaviors)
        behavior->mouseDragged(event);
}

void RKCommonWebSelectionHandler::mouseUp(const RKEvent &event)
{
    RKBaseEventHandler::mouseUp(event);
    // What the press began ends first, whatever lies under the release: what it pushed comes off the
    // stack.
    const int pressed = activeAction();
    if (pressed == kSelection) {
        if (const auto top = mGestureStack->currentEventHandler())
            top->mouseUp(event);
        exitSelectionMode(event);
    } else if (pressed == kCreation) {
        handleMouseUpInCreationMode(event);
    }
    // Then a release on an unselected area's close box takes that area away; a click that began
    // nothing creates on its release (a page element).
    setActiveAction(getActionTypeOnMouseUpEvent(event));
    // The pressed action guards against finishing twice: a marked area that began on the press
    // ended above, and its release reports creation again.
    if (activeAction() == kCreation && pressed != kCreation)
        handleMouseUpInCreationMode(event);
    redraw();
    for (const auto &behavior : mCaptureBehaviors)
        behavior->mouseUp(event);
}

void RKCommonWebSelectionHandler::mouseMoved(const RKEvent &event)
{
    RKBaseEventHandler::mouseMoved(event);
    for (const auto &behavior : mCaptureBehaviors)
        behavior->mouseMoved(event);
}

void RKCommonWebSelectionHandler::mouseEntered(const RKEvent &event)
{
    for (const auto &behavior : mCaptureBehaviors)
        behavior->mouseEntered(event);
}

void RKCommonWebSelectionHandler::mouseExited(const RKEvent &event)
{
    for (const auto &behavior : mCaptureBehaviors)
        behavior->mouseExited(event);
}

void RKCommonWebSelectionHandler::keyUp(const RKEvent &event)
{
    if (const auto top = mGestureStack->currentEventHandler())
        top->keyUp(event);
}

void RKCommonWebSelectionHandler::enterSelectionModeEvent(const RKEvent &event)
{
    auto selection = std::make_shared<RKBaseSelectionHandler>(this);
    selection->setEventManager(mGestureStack.get());
    // On the stack before it gets the press, so that a drag or resize handler it starts lands
    // above it and receives the drags.
    mGestureStack->pushEventHandler(selection);
    selection->mouseDown(event);
}

void RKCommonWebSelectionHandler::exitSelectionMode(const RKEvent &)
{
    // The drag or resize handler has popped itself; the temporary selection handler goes, and anything a
    // handler left behind with it.
    mGestureStack->cleanup();
}

void RKCommonWebSelectionHandler::addObjectUndoably(const std::shared_ptr<RKCaptureShapeObject> &area)
{
    if (!mController || !area)
        return;
    mController->addObject(area);
    // The index can be read only after adding. It goes into the undo step so that a redo puts the
    // area back in the same place.
    const int index = mController->indexOfObject(area);
    if (const auto undo = getActiveUndoManager())
        undo->registerUndo(this, [this, area, index] { removeObjectAtIndex(area, index); });
}

void RKCommonWebSelectionHandler::removeObjectUndoably(const std::shared_ptr<RKCaptureShapeObject> &area)
{
    // Read before the removal, while the area still has a place. With areas A, B and C, removing B
    // records 1, and undo gives A, B, C again rather than A, C, B; the capture results follow this
    // order.
    const int index = mController ? mController->indexOfObject(area) : -1;
    if (index < 0)
        return;
    if (const auto undo = getActiveUndoManager())
        undo->registerUndo(this, [this, area, index] { addObjectAtIndex(area, index); });
    mController->removeObject(area);
}

void RKCommonWebSelectionHandler::addObjectAtIndex(const std::shared_ptr<RKCaptureShapeObject> &area,
                                                   int index)
{
    // This method and removeObjectAtIndex register each other, so undo and redo can alternate
    // without end. The step holds the area itself, which keeps a removed one alive.
    if (const auto undo = getActiveUndoManager())
        undo->registerUndo(this, [this, area, index] { removeObjectAtIndex(area, index); });
    mController->insertObject(area, index);
}

// The removal goes by the area; the index is there for the opposite step.
void RKCommonWebSelectionHandler::removeObjectAtIndex(const std::shared_ptr<RKCaptureShapeObject> &area,
                                                      int index)
{
    if (const auto undo = getActiveUndoManager())
        undo->registerUndo(this, [this, area, index] { addObjectAtIndex(area, index); });
    // An area taken away is no longer selected; back, it shows its close box.
    if (mSelectedObjects.contains(area))
        removeSelectionForObject(area);
    mController->removeObject(area);
}

void RKCommonWebSelectionHandler::selectObject(const std::shared_ptr<RKCaptureShapeObject> &area)
{
    if (!area)
        return;
    area->setSelectionState(true);
    // "Closed" means showing the close box, so it is the reverse of selected. The two flags and
    // the list have to change together, as here and in removeSelectionForObject.
    area->setIsClosed(false);
    if (!mSelectedObjects.contains(area))
        mSelectedObjects.append(area);
}

void RKCommonWebSelectionHandler::removeSelectionForObject(const std::shared_ptr<RKCaptureShapeObject> &area)
{
    if (!area)
        return;
    area->setSelectionState(false);
    area->setIsClosed(true);
    mSelectedObjects.removeAll(area);
}

void RKCommonWebSelectionHandler::removeAllSelectionStates()
{
    // Goes through all marked areas, not just the listed selection, so that afterwards each one
    // shows its close box.
    for (const auto &area : mController->selectedObjects()) {
        area->setSelectionState(false);
        if (!area->isClosed())
            area->setIsClosed(true);
    }
    mSelectedObjects.clear();
}

void RKCommonWebSelectionHandler::deleteSelectedObject()
{
    const auto undo = getActiveUndoManager();
    if (mSelectedObjects.isEmpty())
        return;
    // One group makes the whole deletion a single undo step. The empty selection has returned by
    // now, so no empty group is left.
    if (undo)
        undo->beginUndoGrouping();
    // A copy, because removing an area also takes it out of mSelectedObjects during the loop.
    const auto selection = mSelectedObjects;
    for (auto it = selection.crbegin(); it != selection.crend(); ++it)
        removeObject(*it);
    if (undo)
        undo->endUndoGrouping();
    redraw();
}

bool RKCommonWebSelectionHandler::isMouseDownInSelectedArea(const RKEvent &) const
{
    // Despite the name, a hit on a marked area counts whether it is selected or not, and on any
    // part that hitTest reports.
    for (const auto &area : mController->selectedObjects())
        if (area->hitTest(mouseDownPoint()) != 0)
            return true;
    return false;
}

int RKCommonWebSelectionHandler::handleCloseButtonActionOnExistingShapeobjectAtPoint(QPointF point,
                                                                                     bool remove)
{
    // A copy keeps the area at the iterator valid while the controller's own list loses it.
    const auto areas = mController->selectedObjects();
    // Backwards, so the area at the end of the list, normally the one marked last, answers first.
    for (auto it = areas.crbegin(); it != areas.crend(); ++it) {
        const int32_t code = (*it)->hitTest(point);
        if ((*it)->isClosed() && code == kHitCloseButton) {
            // Without the remove flag this is just a test.
            if (!remove)
                return kCloseBox;
            removeObjectUndoably(*it);
            return kCloseBox;
        }
        // A hit on another part of an area ends the search, so it shields the close boxes of
        // earlier areas beneath it.
        if (code != 0)
            return kSelection;
    }
    return kNoAction;
}

void RKCommonWebSelectionHandler::cleanup()
{
    for (const auto &behavior : mCaptureBehaviors)
        behavior->cleanup();
    // A creation or a move in progress when the session ended (a double click confirms during its press).
    mGestureStack->cleanup();
    // The gesture cut short leaves Undo taking steps again.
    if (const auto undo = getActiveUndoManager())
        undo->enableUndo();
    setActiveAction(kNoAction);
}

QWidget *RKCommonWebSelectionHandler::getView() const
{
    return mController ? mController->getView() : nullptr;
}

void RKCommonWebSelectionHandler::setNeedsDisplayInRect(const QRectF &rect)
{
    if (mController)
        mController->setNeedsDisplayInRect(rect);
}

std::shared_ptr<RKUndoManager> RKCommonWebSelectionHandler::getActiveUndoManager() const
{
    return mController ? mController->getActiveUndoManager() : nullptr;
}

RKCursorController *RKCommonWebSelectionHandler::cursorManager() const
{
    const RKWebCaptureCursorBehavior *cursor = getCursorBehavior();
    return cursor ? cursor->cursorManager() : nullptr;
}

std::shared_ptr<RKBaseLayer> RKCommonWebSelectionHandler::layerForKey(const QString &key)
{
    return mController ? mController->layerForKey(key) : nullptr;
}

RKAnnotationList RKCommonWebSelectionHandler::getAnnotations() const
{
    return mController ? mController->annotations() : RKAnnotationList();
}

RKAnnotationList RKCommonWebSelectionHandler::getSelectedObjects() const
{
    // Built anew at each call, so a caller may loop over it while the selection changes.
    RKAnnotationList list;
    for (const auto &area : mSelectedObjects)
        list.append(area);
    return list;
}

// Escape and the pending object

void RKWebCommonCreator::keyDown(const RKEvent &event)
{
    if (event.keyCode() != kEscapeKeyCode)
        return;
    // The cursor manager comes from the cursor behaviour, so there may be none.
    if (RKCursorController *cursors = cursorManager())
        cursors->setToolCursor();
    removePendingObject();
}

void RKWebCommonCreator::setPendingObject(std::shared_ptr<RKDrawableObject> object)
{
    mPendingObject = std::move(object);
}

void RKWebCommonCreator::removePendingObject()
{
    // The old place is marked for repainting while the object still exists to tell where it was.
    if (mPendingObject)
        mPendingObject->updateDirtyRect();
    mPendingObject.reset();
    redraw();
}

void RKWebCommonCreator::drawPendingObject(platform::GraphicsContext &context)
{
    if (mPendingObject)
        mPendingObject->drawInRect(QRectF(), context);
}

// Page elements

RKDOMSelectionHandler::RKDOMSelectionHandler(RKWebCaptureController *controller)
    : RKWebCommonCreator(controller)
{
    setPropertiesHandler(&mProperties);
}

RKDOMSelectionHandler::~RKDOMSelectionHandler() = default;

// The close box has precedence; any other release counts as creation, even inside a marked area,
// since a smaller element there can be marked too.
int RKDOMSelectionHandler::getActionTypeOnMouseUpEvent(const RKEvent &)
{
    return handleCloseButtonActionOnExistingShapeobjectAtPoint(mouseUpPoint(), true) == kCloseBox ? kCloseBox
                                                                                                  : kCreation;
}

// Serves both the highlight and the final marking, so an element that cannot be marked is not
// highlighted either. The rectangle is in document coordinates, like the areas it is compared
// with. Null means an empty rectangle or one already marked.
std::shared_ptr<RKCaptureShapeObject>
RKDOMSelectionHandler::getShapeObjectForDOMObjectAtLocation(const QRectF &element, const QVariantMap &info)
{
    if (element.width() <= 0 || element.height() <= 0)
        return nullptr;
    // An element is marked at most once.
    for (const auto &area : mController->selectedObjects())
        if (area->transformedPath().bounds() == element)
            return nullptr;
    const auto layer = layerForKey(kAnnotationLayer);
    auto shape = std::make_shared<RKCaptureShapeObject>(layer, layer);
    const QRectF unit = RKDrawableObject::unitRectAtOrigin();
    if (const auto outline = RKShapeKinds::outlineForShapeType(0, unit))
        shape->appendOutline(*outline);
    // The shape starts as a unit rectangle at the origin and is then placed by its centre and
    // sized: an element at (100, 200), 300 wide and 40 high, goes to the centre (250, 220).
    shape->initializeShapeWithRect(unit);
    shape->setProperties(mProperties.propertiesDict());
    shape->moveToLocation(element.center());
    shape->setSize(element.size());
    shape->setInfo(info);
    shape->setCurrentUndoManager(getActiveUndoManager());
    return shape;
}

void RKDOMSelectionHandler::mouseMoved(const RKEvent &event)
{
    RKWebCommonCreator::mouseMoved(event);
    // Just the newest point is kept while a question is out: after three moves during one lookup,
    // the next lookup asks about the third.
    mNextPoint = mouseMovedPoint();
    mHasNext = true;
    if (!mLookingUp)
        lookUp();
}

void RKDOMSelectionHandler::lookUp()
{
    RKCustomWebView *view = mController ? mController->webView() : nullptr;
    if (!view || !mHasNext)
        return;
    mHasNext = false;
    // Set before asking, so that an answer arriving during the call itself still finds the flags
    // in order and can clear this one.
    mLookingUp = true;
    const int generation = mGeneration;
    view->getBoundingBoxForElementAtPoint(
        mController->viewPoint(mNextPoint), [this, generation](const QRectF &rect) {
            // An old answer leaves mLookingUp alone: cleanup has reset it, and it may by now
            // belong to a newer lookup.
            if (generation != mGeneration)
                return;
            mLookingUp = false;
            // The highlight follows the element under the mouse; over an element already marked, or over no
            // element, there is none.
            removePendingObject();
            // The details are left empty, as the highlight needs just the rectangle.
            if (const auto shape = getShapeObjectForDOMObjectAtLocation(rect, {})) {
                setPendingObject(shape);
                redraw();
            }
            // Goes on with a point that came in meanwhile; without one it returns at once and the
            // chain ends until the next move.
            lookUp();
        });
}

void RKDOMSelectionHandler::mouseExited(const RKEvent &event)
{
    RKWebCommonCreator::mouseExited(event);
    removePendingObject();
}

void RKDOMSelectionHandler::handleMouseUpInCreationMode(const RKEvent &)
{
    RKCustomWebView *view = mController ? mController->webView() : nullptr;
    if (!view)
        return;
    // Fixed at the release, so both questions ask about the same point even if the mouse moves on.
    const QPointF at = mController->viewPoint(mouseUpPoint());
    const int generation = mGeneration;
    view->getBoundingBoxForElementAtPoint(at, [this, view, at, generation](const QRectF &rect) {
        if (generation != mGeneration)
            return;
        QPointer<RKCustomWebView> alive(view);
        // The second question starts after the first is answered, so the session and the view have
        // to be checked again.
        view->getDOMinfoForElementAtPoint(at, [this, alive, rect, generation](const QVariantMap &info) {
            if (!alive || generation != mGeneration)
                return;
            // Made at the last moment so that the check for duplicates is current: of two quick
            // clicks on one element, the second answer finds the first one's area and adds
            // nothing.
            const auto shape = getShapeObjectForDOMObjectAtLocation(rect, info);
            if (!shape)
                return;
            removePendingObject();
            addObjectUndoably(shape);
            // The new area is not selected, so it shows its close box from the start.
            shape->setIsClosed(true);
            redraw();
        });
    });
}

void RKDOMSelectionHandler::cleanup()
{
    RKWebCommonCreator::cleanup();
    // Answers still on their way belong to the session that ended.
    ++mGeneration;
    mLookingUp = false;
    mHasNext = false;
    mPendingObject.reset();
}

// Marked areas

RKWebSelectionHandler::RKWebSelectionHandler(RKWebCaptureController *controller)
    : RKWebCommonCreator(controller)
{
    setPropertiesHandler(&mProperties);
}

RKWebSelectionHandler::~RKWebSelectionHandler() = default;

void RKWebSelectionHandler::resumePanel()
{
    // Checks for the pause first, so callers can use this without knowing the panel's state.
    if (RKCoordinatePanelBehavior *panel = gePanelBehavior(); panel && panel->isPaused())
        panel->resumeBehavior();
}

int RKWebSelectionHandler::handleSelectionActionOnExistingShapeobjectAtPoint(QPointF point)
{
    const auto areas = mController->selectedObjects();
    for (auto it = areas.crbegin(); it != areas.crend(); ++it) {
        const auto &area = *it;
        const int32_t code = area->hitTest(point);
        // Nothing is removed yet: the release decides. A selected area is not "closed", so a press
        // at the same spot on it counts as selection.
        if (area->isClosed() && code == kHitCloseButton)
            return kCloseBox;
        if (code != 0) {
            // Only one area is selected at a time, whatever modifier the press has.
            removeAllSelectionStates();
            selectObject(area);
            return kSelection;
        }
    }
    // A press that misses the areas clears the selection, including the press that begins a new
    // area.
    removeAllSelectionStates();
    return kNoAction;
}

int RKWebSelectionHandler::getActionTypeOnMouseDownEvent(const RKEvent &)
{
    const int action = handleSelectionActionOnExistingShapeobjectAtPoint(mouseDownPoint());
    // A press on empty page starts a new area.
    return action == kNoAction ? kCreation : action;
}

int RKWebSelectionHandler::getActionTypeOnMouseUpEvent(const RKEvent &)
{
    // A press on a close box that is released on it removes that area; released elsewhere, nothing.
    if (activeAction() == kCloseBox || activeAction() == kNoAction) {
        // The remove flag makes this test do the removal itself, and it must run only if the press
        // was on a close box, which the first half of the condition ensures.
        return activeAction() == kCloseBox &&
                       handleCloseButtonActionOnExistingShapeobjectAtPoint(mouseUpPoint(), true) == kCloseBox
                   ? kCloseBox
                   : kNoAction;
    }
    return handleCloseButtonActionOnExistingShapeobjectAtPoint(mouseUpPoint(), true) == kCloseBox
               ? kCloseBox
               : activeAction();
}

void RKWebSelectionHandler::handleMouseDownInCreationMode(const RKEvent &event)
{
    resumePanel();
    auto creator = std::make_shared<RKCaptureShapeCreator>(this);
    creator->setPropertiesHandler(&mProperties);
    // Pushed first, so that the creator is the top handler for the drags and the release that
    // follow.
    mGestureStack->pushEventHandler(creator);
    creator->mouseDown(event);
}

void RKWebSelectionHandler::handleMouseDragInCreationMode(const RKEvent &event)
{
    if (const auto top = mGestureStack->currentEventHandler())
        top->mouseDragged(event);
}

void RKWebSelectionHandler::handleMouseUpInCreationMode(const RKEvent &event)
{
    // The creator hears the release before the stack is emptied; the other way round no handler
    // would be left to finish the area.
    if (const auto top = mGestureStack->currentEventHandler())
        top->mouseUp(event);
    exitCreationMode(event);
}

void RKWebSelectionHandler::exitCreationMode(const RKEvent &)
{
    mGestureStack->cleanup();
}

void RKWebSelectionHandler::enterSelectionModeEvent(const RKEvent &event)
{
    resumePanel();
    RKWebCommonCreator::enterSelectionModeEvent(event);
}

void RKWebSelectionHandler::mouseDown(const RKEvent &event)
{
    // Paused before the action is known. Creation and selection resume it during the same press;
    // after a press on a close box it stays paused until the release.
    if (RKCoordinatePanelBehavior *panel = gePanelBehavior())
        panel->pauseBehavior();
    RKWebCommonCreator::mouseDown(event);
}

void RKWebSelectionHandler::mouseDragged(const RKEvent &event)
{
    // Moving an area keeps its size: no size is shown meanwhile.
    if (const auto top = mGestureStack->currentEventHandler();
        top && top->className() == QLatin1String("RKDragger"))
        if (RKCoordinatePanelBehavior *panel = gePanelBehavior())
            panel->pauseBehavior();
    RKWebCommonCreator::mouseDragged(event);
}

void RKWebSelectionHandler::mouseUp(const RKEvent &event)
{
    RKWebCommonCreator::mouseUp(event);
    // An area that a resize left without width or height is gone.
    if (!mSelectedObjects.isEmpty()) {
        // The first entry is enough, since a press or a new area leaves one area selected at most.
        const QRectF bounds = mSelectedObjects.first()->transformedPath().bounds();
        if (bounds.width() <= 0 || bounds.height() <= 0)
            removeObject(mSelectedObjects.first());
    }
    // Last, so that the panel returns after a move or a press on a close box, both of which leave
    // it paused.
    resumePanel();
}

void RKWebSelectionHandler::mouseMoved(const RKEvent &event)
{
    RKWebCommonCreator::mouseMoved(event);
    if (const auto top = mGestureStack->currentEventHandler())
        top->mouseMoved(event);
}

void RKWebSelectionHandler::keyDown(const RKEvent &event)
{
    RKWebCommonCreator::keyDown(event);
    // Delete, the arrow keys and Escape as the engine's selection handler takes them, for one key.
    auto keys = std::make_shared<RKBaseSelectionHandler>(this);
    keys->setEventManager(mGestureStack.get());
    mGestureStack->pushEventHandler(keys);
    keys->keyDown(event);
    // Popped only if it is still on top, because the key may have changed the stack.
    mGestureStack->popEventHandlerIfCurrent(keys.get());
    // A gesture in progress hears the key as well.
    if (const auto top = mGestureStack->currentEventHandler())
        top->keyDown(event);
    redraw();
}

void RKWebSelectionHandler::drawPendingObject(platform::GraphicsContext &context)
{
    // Here the unfinished area belongs to the handler on top of the stack, not to mPendingObject.
    if (const auto top = mGestureStack->currentEventHandler())
        top->drawPendingObject(context);
}

void RKWebSelectionHandler::addObject(const std::shared_ptr<RKDrawableObject> &object)
{
    const auto area = std::dynamic_pointer_cast<RKCaptureShapeObject>(object);
    if (!area)
        return;
    const QRectF bounds = area->transformedPath().bounds();
    // An area without width or height is dropped before an undo step is registered for it.
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return;
    addObjectUndoably(area);
    // Clearing comes before selecting, or the new area would lose its selection again. The others
    // get their close boxes back.
    removeAllSelectionStates();
    selectObject(area);
    redraw();
}

void RKWebSelectionHandler::addObject(const std::shared_ptr<RKDrawableObject> &object, const QVariantMap &)
{
    if (object)
        object->setRotatebleWithKnobs(0x10000);
    addObject(object);
}

void RKWebSelectionHandler::removeObject(const std::shared_ptr<RKDrawableObject> &object)
{
    const auto area = std::dynamic_pointer_cast<RKCaptureShapeObject>(object);
    if (!area)
        return;
    removeObjectUndoably(area);
    // Also sets the area to show its close box, which is how it looks if undo brings it back.
    // Repeating this for an area no longer selected does no harm.
    removeSelectionForObject(area);
    redraw();
}

std::shared_ptr<RKDrawableObject> RKWebSelectionHandler::pendingObject() const
{
    // An object still being drawn has precedence over the selected area; with neither the answer
    // is null.
    if (const auto top = mGestureStack->currentEventHandler())
        if (const auto pending = top->pendingObject())
            return pending;
    return mSelectedObjects.isEmpty() ? nullptr : mSelectedObjects.first();
}
