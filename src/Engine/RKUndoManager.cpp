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
