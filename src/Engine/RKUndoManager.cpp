#include "Engine/RKUndoManager.h"

#include "Platform/Foundation/NotificationCenter.h"

void RKUndoManager::enableUndo()
{
    if (isUndoRegistrationEnabled())
        return;
    enableUndoRegistration();
    if (groupingLevel() != 0)
        endUndoGrouping();
}

void RKUndoManager::disableUndo()
{
    if (isUndoRegistrationEnabled())
        disableUndoRegistration();
}

void RKUndoManager::endUndoGrouping()
{
    if (groupingLevel() == 0)
        return;
    platform::UndoManager::endUndoGrouping();
    platform::NotificationCenter::defaultCenter().post(kUndogroupDidClose, this);
}

void RKUndoManager::removeAllActionsWithTarget(const void *target)
{
    platform::UndoManager::removeAllActionsWithTarget(target);
    platform::NotificationCenter::defaultCenter().post(kUndoActionsRemoved, this);
}

void RKUndoManager::markGestureStart()
{
    mGestureInProgress = true;
    mGestureChangeCount = changeCount();
}

bool RKUndoManager::gestureRecordedChanges() const
{
    return mGestureInProgress && changeCount() != mGestureChangeCount;
}

void RKUndoManager::cancelGesture()
{
    const bool changed = gestureRecordedChanges();
    enableUndo();
    if (changed) {
        disableUndo();
        undo();
        enableUndo();
    }
    endGesture();
}
