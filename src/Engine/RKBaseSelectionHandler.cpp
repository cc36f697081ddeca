/*
 * Decides on a press which handler runs the gesture. It hit-tests the data source's objects from
 * last to first, pushes the resizer, dragger, rotator or dummy handler on the event manager,
 * updates the selection on the way, and then passes the same press to whatever is on top of the
 * stack. A press that hits nothing takes this handler off the stack, so the handler below gets it.
 * Keys act on the selection directly, without pushing a handler. A data source is required, since
 * it is used unchecked.
 */
#include "Engine/RKBaseSelectionHandler.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKDragger.h"
#include "Engine/RKDummyHandler.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Engine/RKResizer.h"
#include "Engine/RKRotator.h"
#include "Engine/RKToolListKeys.h"

RKBaseSelectionHandler::RKBaseSelectionHandler(RKObjectCreatorDataSource *dataSource)
    : RKBaseEventHandler(dataSource), mResizer(std::make_shared<RKResizer>(dataSource)),
      mDragger(std::make_shared<RKDragger>(dataSource)), mRotator(std::make_shared<RKRotator>(dataSource)),
      mDummyHandler(std::make_shared<RKDummyHandler>()), mEventManager(RKEventManager::sharedEventManager())
{
}

RKBaseSelectionHandler::~RKBaseSelectionHandler() = default;

// Gives the resizer, dragger and rotator the stack this handler uses. It has to run again whenever
// the stack or one of the three is replaced.
void RKBaseSelectionHandler::passEventManagerOn()
{
    for (const auto &handler : {mResizer, mDragger, mRotator}) {
        if (handler)
            handler->setEventManager(mEventManager);
    }
}

void RKBaseSelectionHandler::setEventManager(RKEventManager *manager)
{
    // Kept in this class's own field, so getEventManager here does not fall back to the data
    // source's stack as the base does.
    mEventManager = manager;
    passEventManagerOn();
}

RKEventManager *RKBaseSelectionHandler::getEventManager() const
{
    return mEventManager;
}

void RKBaseSelectionHandler::loadSelectionEventHandlers(const QMap<QString, QString> &classes)
{
    // An id missing from the map, or a class that yields no event handler, leaves the present
    // handler in place.
    auto make = [&](const QString &id, std::shared_ptr<RKEventHandler> &slot) {
        if (!classes.contains(id))
            return;
        if (auto made = std::dynamic_pointer_cast<RKEventHandler>(
                RKEngineClassRegistry::createEntry(classes.value(id), dataSource())))
            slot = made;
    };
    make(kResizeActionId, mResizer);
    make(kRotateActionId, mRotator);
    make(kDraggerActionId, mDragger);
    passEventManagerOn();
}

// True for the same five hit codes that mouseDown acts on. Locked objects count here, while
// mouseDown passes over them.
bool RKBaseSelectionHandler::isPointInObject(QPointF point) const
{
    const RKAnnotationList objects = dataSource()->objectContainer();
    for (auto it = objects.crbegin(); it != objects.crend(); ++it) {
        const int32_t code = (*it)->hitTest(point);
        if (code == 1 || code == 2 || code == 4 || code == 5 || code == 10)
            return true;
    }
    return false;
}

bool RKBaseSelectionHandler::selectHandler(const std::shared_ptr<RKEventHandler> &handler,
                                           const std::shared_ptr<RKDrawableObject> &object,
                                           const RKEvent &event)
{
    RKObjectCreatorDataSource *source = dataSource();
    // With several objects selected only a drag may start; a knob press returns before the
    // selection is touched.
    if (source->getSelectedObjects().size() > 1 && handler != mDragger)
        return false;
    // An object already selected keeps the selection as it is, which lets a drag on one of several
    // selected objects keep them all selected.
    if (!object->selectionState()) {
        const bool command = event.hasModifier(kCommandKeyMask);
        if ((event.hasModifier(kShiftKeyMask) || command) && mMultipleAreaSelection) {
            // The selection is read before the object joins it. Command on the first object sets
            // its knobs to 1; when a second one joins, the first goes back to 0.
            if (command) {
                const RKAnnotationList selection = source->getSelectedObjects();
                if (selection.isEmpty())
                    object->changeSelectionKnobTo(1);
                else if (selection.size() == 1)
                    selection.first()->changeSelectionKnobTo(0);
            }
            source->addToSelection(object);
        } else if (source->isBaseSelectionDataSource()) {
            source->setSelection(object);
            if (command)
                object->changeSelectionKnobTo(1);
        }
    }
    mEventManager->pushEventHandler(handler);
    return true;
}

void RKBaseSelectionHandler::mouseDown(const RKEvent &event)
{
    RKBaseEventHandler::mouseDown(event);
    RKObjectCreatorDataSource *source = dataSource();
    const QPointF point = locationInView(event);
    const RKAnnotationList objects = source->objectContainer();
    bool hit = false;
    // The last object in the container is tried first and the first hit ends the search. Locked
    // objects are skipped, so a press on one can reach an object beneath it.
    for (auto it = objects.crbegin(); it != objects.crend() && !hit; ++it) {
        const auto &object = *it;
        if (object->isLocked())
            continue;
        const int32_t code = object->hitTest(point);
        bool pushed = false;
        switch (code) {
        case 1:
            pushed = selectHandler(mDummyHandler, object, event);
            break;
        case 2:
            pushed = selectHandler(mResizer, object, event);
            break;
        case 4:
            // Only an explicit false refuses the drag; an empty answer lets it go on. A refusal
            // leaves at once, with no handler pushed, the selection unchanged and eventHandled not
            // called.
            if (source->acceptDragInitiation(event) == std::optional<bool>(false))
                return;
            pushed = selectHandler(mDragger, object, event);
            if (object->selectionState()) {
                if (RKCursorController *cursors = source->cursorManager()) {
                    cursors->setCurrentCursor(QCursor(Qt::ClosedHandCursor));
                    cursors->updateCursor();
                }
            }
            break;
        case 5:
            pushed = selectHandler(mRotator, object, event);
            break;
        case 10:
            // Pushed without selectHandler, so this hit leaves the selection alone.
            mEventManager->pushEventHandler(mDummyHandler);
            pushed = true;
            break;
        default:
            continue;
        }
        hit = true;
        // A knob press on a multi-selection pushed nothing: there is nothing to pop, least of all this
        // handler.
        (void)pushed;
        source->eventHandled(false, event);
    }
    if (!hit) {
        // Popping comes first so that the lookup of the top handler below finds the next one,
        // which then receives this press.
        mEventManager->popEventHandlerIfCurrent(this);
        source->eventHandled(true, event);
        if (source->isBaseSelectionDataSource())
            source->setSelection(nullptr);
    }
    // After a refused knob press this handler is still on top; without the comparison with this,
    // mouseDown would call itself endlessly.
    if (const auto top = mEventManager->currentEventHandler(); top && top.get() != this)
        top->mouseDown(event);
}

void RKBaseSelectionHandler::mouseMoved(const RKEvent &event)
{
    RKBaseEventHandler::mouseMoved(event);
    // Stored in window coordinates because beginEventHandler and flagsChanged build new events
    // from it, and those are converted to the view again.
    mLastMousePoint = event.locationInWindow();
    if (RKCursorController *cursors = dataSource()->cursorManager())
        cursors->setResizeCursorAtPoint(locationInView(event), &event);
}

void RKBaseSelectionHandler::beginEventHandler()
{
    // Replays the last known position so that the resize cursor is set at once, before the mouse
    // really moves.
    mouseMoved(RKEvent(RKEvent::Type::MouseMoved, mLastMousePoint, 0, 0));
}

// The base version is not called: Escape clears the selection here and does not cancel the
// gesture's undo steps. Arrow keys move the objects through the dragger without putting it on the
// stack.
void RKBaseSelectionHandler::keyDown(const RKEvent &event)
{
    RKObjectCreatorDataSource *source = dataSource();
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
    if (!arrowKeyOffset(event, source->hasFlippedArrowKeys(), offset))
        return;
    if (mDragger)
        mDragger->moveObjects(offset);
}

void RKBaseSelectionHandler::flagsChanged(const RKEvent &event)
{
    const RKAnnotationList selection = dataSource()->getSelectedObjects();
    // Knob state 1 lasts while Command is held with one object selected, and releasing it restores
    // 0.
    if (selection.size() == 1)
        selection.first()->changeSelectionKnobTo(event.hasModifier(kCommandKeyMask) ? 1 : 0);
    mouseMoved(RKEvent(RKEvent::Type::MouseMoved, mLastMousePoint, event.modifierFlags(), 0));
}

// Has to run before the registry can create this handler by its class name.
void ravikRegisterRKBaseSelectionHandler()
{
    RKEngineClassRegistry::registerEntryClass(
        QStringLiteral("RKBaseSelectionHandler"),
        RKEngineClassRegistry::entryFactoryOf<RKBaseSelectionHandler>());
}
