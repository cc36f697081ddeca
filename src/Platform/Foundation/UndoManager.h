#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace platform {

// Records what it takes to reverse changes, in groups that undo and redo as a whole. Actions are
// closures registered against a target: an opaque identity used only to remove a target's actions
// when it goes away. Registrations made while undoing become the redo step and vice versa.
//
// With grouping by event (the default), the first registration outside any group opens a top-level
// group, and that group closes once control returns to the main event loop, so everything one user
// event changes becomes one step.
class UndoManager {
public:
    using Action = std::function<void()>;

    UndoManager();
    virtual ~UndoManager();
    UndoManager(const UndoManager &) = delete;
    UndoManager &operator=(const UndoManager &) = delete;

    // Records an action that reverses a change to the target. Ignored while registration is off.
    void registerUndo(const void *target, Action action);

    virtual void beginUndoGrouping();
    // Closes the innermost open group. Closing with no open group is a programming error: logged and
    // ignored.
    virtual void endUndoGrouping();
    int groupingLevel() const { return static_cast<int>(mOpenGroups.size()); }

    bool groupsByEvent() const { return mGroupsByEvent; }
    void setGroupsByEvent(bool groupsByEvent) { mGroupsByEvent = groupsByEvent; }

    // Counted: every disable needs its own enable.
    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return mDisableCount == 0; }

    bool canUndo() const;
    bool canRedo() const;
    // Closes the automatic top-level group if it is the only one open, then undoes the last step.
    virtual void undo();
    virtual void redo();
    bool isUndoing() const { return mIsUndoing; }
    bool isRedoing() const { return mIsRedoing; }
    // Grows with every change recorded outside undo and redo, so a caller can tell whether anything was
    // recorded since it last looked.
    quint64 changeCount() const { return mChangeCount; }

    // Forgets every step, discards open groups and switches registration back on.
    virtual void removeAllActions();
    virtual void removeAllActionsWithTarget(const void *target);

    // Names the step being recorded (the innermost open group, else the last undo step).
    void setActionName(const QString &actionName);
    QString undoActionName() const;
    QString redoActionName() const;

    // 0 keeps every step; otherwise the oldest steps beyond the limit are dropped.
    int levelsOfUndo() const { return mLevelsOfUndo; }
    void setLevelsOfUndo(int levels);

private:
    struct Group;
    struct Entry {
        const void *target = nullptr;
        Action action;                // set for an action
        std::unique_ptr<Group> group; // set for a nested group
    };
    struct Group {
        QString actionName;
        std::vector<Entry> entries;
        bool isEmpty() const { return entries.empty(); }
    };

    void reverseLastStep(bool undoing);
    void performGroup(Group &group);
    void closeGroupAtEndOfEvent();
    void scheduleEventGroupClose();
    // Dropped steps and actions are handed to the caller's `doomed` and die only after the manager's own
    // state is whole again: an action may hold the last reference to an object whose destructor calls back
    // into the manager (removeAllActionsWithTarget).
    using Doomed = std::vector<std::unique_ptr<Group>>;
    void trimToLevels(Doomed &doomed);
    static void removeTarget(Group &group, const void *target, std::vector<Entry> &doomed);

    std::vector<std::unique_ptr<Group>> mUndoStack; // last = most recent
    std::vector<std::unique_ptr<Group>> mRedoStack;
    std::vector<std::unique_ptr<Group>> mOpenGroups; // innermost last
    int mDisableCount = 0;
    int mLevelsOfUndo = 0;
    bool mGroupsByEvent = true;
    bool mIsUndoing = false;
    bool mIsRedoing = false;
    bool mEventGroupOpen = false;
    quint64 mChangeCount = 0;
    std::unique_ptr<QObject> mTimerContext; // cancels pending event-end closes when we go away
};

} // namespace platform
