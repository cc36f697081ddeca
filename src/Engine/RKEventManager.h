#pragma once

#include <QList>
#include <memory>

class RKEventHandler;

// A stack of event handlers, bottom first; events go to the top one. The editor has one shared stack;
// each layer engine makes its own. The stack holds its handlers.
class RKEventManager {
public:
    // The editor's stack, created on first use.
    static RKEventManager *sharedEventManager();

    RKEventManager() = default;
    virtual ~RKEventManager();
    RKEventManager(const RKEventManager &) = delete;
    RKEventManager &operator=(const RKEventManager &) = delete;

    // The new top is linked to the one below it.
    void pushEventHandler(const std::shared_ptr<RKEventHandler> &handler);
    // The top is cleaned up, unlinked and removed; nothing on an empty stack.
    void popEventHandler();
    // Pops the handler when it is the top of this stack; answers whether it did.
    bool popEventHandlerIfCurrent(const RKEventHandler *handler);
    std::shared_ptr<RKEventHandler> currentEventHandler() const;
    bool holds(const RKEventHandler *handler) const;
    // Pops until empty.
    void cleanup();
    // The handler directly below the given one; none for the bottom or a handler not on the stack.
    std::shared_ptr<RKEventHandler> nextEventHandler(const RKEventHandler *handler) const;
    qsizetype count() const { return mEventHandlers.size(); }

protected:
    // A handler about to go on the stack, already linked to the one below it.
    virtual void handlerWillBePushed(RKEventHandler &) {}
    // A handler leaving the stack, already cleaned up and unlinked.
    virtual void handlerWasUnlinked(RKEventHandler &) {}

private:
    QList<std::shared_ptr<RKEventHandler>> mEventHandlers;
};
