/*
 * Keeps event handlers in a list whose last element is the top, and keeps each handler's link and
 * owning stack in step with it. Every removal, including cleanup and popEventHandlerIfCurrent,
 * goes through popEventHandler, so the clean-up, the unlinking and the subclass hook run each
 * time.
 */
#include "Engine/RKEventManager.h"

#include "Engine/RKEventHandler.h"

#include <algorithm>

RKEventManager *RKEventManager::sharedEventManager()
{
    // Never destroyed: handlers on it may outlive every other static.
    static RKEventManager *const shared = new RKEventManager();
    return shared;
}

RKEventManager::~RKEventManager()
{
    for (const auto &handler : std::as_const(mEventHandlers)) {
        // A handler pushed onto another stack since then belongs to that one, so its pointer is
        // left alone.
        if (handler->mOwningStack == this)
            handler->mOwningStack = nullptr;
    }
}

void RKEventManager::pushEventHandler(const std::shared_ptr<RKEventHandler> &handler)
{
    if (!handler)
        return;
    if (!mEventHandlers.isEmpty())
        handler->setNextEventHandler(mEventHandlers.last());
    // The hook runs before the append, so currentEventHandler still answers the old top here.
    handlerWillBePushed(*handler);
    handler->mOwningStack = this;
    mEventHandlers.append(handler);
}

void RKEventManager::popEventHandler()
{
    if (mEventHandlers.isEmpty())
        return;
    // Kept alive through its clean-up, which may push or pop in turn.
    const std::shared_ptr<RKEventHandler> top = mEventHandlers.last();
    top->cleanUpDanglingObject();
    top->setNextEventHandler(nullptr);
    handlerWasUnlinked(*top);
    // Searched again because the clean-up may have moved or removed the handler; -1 means it is
    // already gone.
    const qsizetype index = mEventHandlers.lastIndexOf(top);
    if (index >= 0)
        mEventHandlers.removeAt(index);
    // A handler pushed twice stays owned until its last entry leaves.
    if (top->mOwningStack == this && !mEventHandlers.contains(top))
        top->mOwningStack = nullptr;
}

bool RKEventManager::popEventHandlerIfCurrent(const RKEventHandler *handler)
{
    if (!handler || mEventHandlers.isEmpty() || mEventHandlers.last().get() != handler)
        return false;
    popEventHandler();
    return true;
}

bool RKEventManager::holds(const RKEventHandler *handler) const
{
    return std::any_of(mEventHandlers.cbegin(), mEventHandlers.cend(),
                       [handler](const auto &held) { return held.get() == handler; });
}

std::shared_ptr<RKEventHandler> RKEventManager::currentEventHandler() const
{
    return mEventHandlers.isEmpty() ? nullptr : mEventHandlers.last();
}

void RKEventManager::cleanup()
{
    while (!mEventHandlers.isEmpty())
        popEventHandler();
}

std::shared_ptr<RKEventHandler> RKEventManager::nextEventHandler(const RKEventHandler *handler) const
{
    for (qsizetype i = 0; i < mEventHandlers.size(); ++i) {
        if (mEventHandlers.at(i).get() == handler)
            return i == 0 ? nullptr : mEventHandlers.at(i - 1);
    }
    return nullptr;
}
