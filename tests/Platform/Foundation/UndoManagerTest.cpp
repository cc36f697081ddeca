/*
 * Drives an undo manager with small objects and checks their values against its undo and redo
 * stacks. A setter registers an action that sets the old value again; undo runs the actions of the
 * latest group, and what they register in turn becomes the redo step, and the other way round.
 * Most tests turn off grouping by event and open and close each group by hand. Those that leave it
 * on must turn the event loop before the automatic group closes.
 */
#include "Platform/Foundation/UndoManager.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using platform::UndoManager;

namespace {

// A value whose setter registers its own inverse, the way model objects use the undo manager.
struct Counter {
    UndoManager *undo = nullptr;
    int value = 0;
    void set(int newValue)
    {
        const int old = value;
        // The action calls set again instead of assigning the value, so running it registers the
        // way back. It keeps a bare pointer to this object, which must stay in place while the
        // action can still run.
        undo->registerUndo(this, [this, old] { set(old); });
        value = newValue;
    }
};

// The second call handles what the first may have queued while it ran.
void runEventLoopPass()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(UndoManagerTest, UndoAndRedoSwapStacksAndRestoreValues)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    Counter c{&undo};
    for (int v : {1, 2, 3}) {
        undo.beginUndoGrouping();
        c.set(v);
        undo.endUndoGrouping();
    }
    undo.undo();
    EXPECT_EQ(c.value, 2);
    undo.undo();
    EXPECT_EQ(c.value, 1);
    EXPECT_TRUE(undo.canRedo());
    undo.redo();
    EXPECT_EQ(c.value, 2);
    undo.redo();
    EXPECT_EQ(c.value, 3);
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    undo.undo();
    undo.undo();
    // Each group went from v - 1 to v, so three undos lead from 3 through 2 and 1 back to 0.
    EXPECT_EQ(c.value, 0);
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManagerTest, NestedGroupsUndoAsOneStepInReverseOrder)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    std::vector<int> order;
    Counter a{&undo}, b{&undo};
    undo.beginUndoGrouping();
    a.set(1);
    undo.beginUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 2);
    b.set(5);
    b.set(6);
    undo.endUndoGrouping();
    a.set(2);
    undo.endUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 0);

    // The actions were registered as a to 0, b to 0, b to 5, a to 1. Run backwards they end with
    // both at 0; run forwards they would leave a at 1 and b at 5.
    undo.undo();
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(b.value, 0);
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(a.value, 2);
    EXPECT_EQ(b.value, 6);
}

TEST(UndoManagerTest, RegistrationDuringUndoAndRedoGoesToTheOtherStack)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    bool sawUndoing = false, sawRedoing = false;
    // Declared before backward so that each lambda can name the other. backward reads it only when
    // it runs, by which time it has been assigned.
    std::function<void()> forward;
    std::function<void()> backward = [&] {
        sawUndoing = undo.isUndoing() && !undo.isRedoing();
        undo.registerUndo(&undo, forward);
    };
    forward = [&] {
        sawRedoing = undo.isRedoing() && !undo.isUndoing();
        undo.registerUndo(&undo, backward);
    };
    undo.beginUndoGrouping();
    undo.registerUndo(&undo, backward);
    undo.endUndoGrouping();

    undo.undo();
    EXPECT_TRUE(sawUndoing);
    // The only step has been used up, and what backward registered while it ran went to the redo
    // stack.
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(undo.canRedo());
    undo.redo();
    EXPECT_TRUE(sawRedoing);
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_FALSE(undo.isUndoing() || undo.isRedoing());
}

TEST(UndoManagerTest, NewChangeClearsRedo)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    Counter c{&undo};
    undo.beginUndoGrouping();
    c.set(1);
    undo.endUndoGrouping();
    undo.undo();
    // Without a redo step here, the last check would pass without showing anything.
    ASSERT_TRUE(undo.canRedo());
    undo.beginUndoGrouping();
    c.set(7);
    undo.endUndoGrouping();
    EXPECT_FALSE(undo.canRedo());
}

TEST(UndoManagerTest, RegistrationSwitchCounts)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    Counter c{&undo};
    undo.disableUndoRegistration();
    undo.disableUndoRegistration();
    undo.enableUndoRegistration();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    undo.beginUndoGrouping();
    c.set(1);
    undo.endUndoGrouping();
    // The change itself took place, but its group closed without an action and leaves no step.
    EXPECT_FALSE(undo.canUndo());
    undo.enableUndoRegistration();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    // An unmatched enable does not leave the count negative.
    undo.enableUndoRegistration();
    undo.disableUndoRegistration();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
}

TEST(UndoManagerTest, UndoWithRegistrationOffLeavesNoRedo)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    Counter c{&undo};
    undo.beginUndoGrouping();
    c.set(4);
    undo.endUndoGrouping();
    undo.disableUndoRegistration();
    // The action still calls set and restores 0, but the registration inside set is ignored, so
    // nothing reaches the redo stack.
    undo.undo();
    undo.enableUndoRegistration();
    EXPECT_EQ(c.value, 0);
    EXPECT_FALSE(undo.canRedo());
}

TEST(UndoManagerTest, FirstRegistrationOpensGroupThatClosesAfterTheEvent)
{
    UndoManager undo;
    Counter c{&undo};
    c.set(1);
    c.set(2);
    EXPECT_EQ(undo.groupingLevel(), 1);
    runEventLoopPass();
    EXPECT_EQ(undo.groupingLevel(), 0);
    c.set(3);
    runEventLoopPass();
    undo.undo();
    // The change to 3 came after the first group had closed and is a step of its own. The changes
    // to 1 and 2 share a group, so the next undo goes straight to 0.
    EXPECT_EQ(c.value, 2);
    undo.undo();
    EXPECT_EQ(c.value, 0);
}

TEST(UndoManagerTest, UndoClosesTheOpenEventGroupFirst)
{
    UndoManager undo;
    Counter c{&undo};
    c.set(1);
    c.set(2);
    // The event loop has not turned, so the group of both changes is still open and has to be
    // closed before it can be undone as one step.
    undo.undo();
    EXPECT_EQ(c.value, 0);
    EXPECT_EQ(undo.groupingLevel(), 0);
    // The pending end-of-event close finds nothing of its own to close.
    undo.setGroupsByEvent(false);
    undo.beginUndoGrouping();
    runEventLoopPass();
    EXPECT_EQ(undo.groupingLevel(), 1);
    undo.endUndoGrouping();
}

TEST(UndoManagerTest, RemovingATargetKeepsOtherTargetsSteps)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    Counter a{&undo}, b{&undo};
    undo.beginUndoGrouping();
    a.set(1);
    undo.endUndoGrouping();
    undo.beginUndoGrouping();
    a.set(2);
    b.set(9);
    undo.endUndoGrouping();
    undo.removeAllActionsWithTarget(&a);
    // The latest step survives because b's action is still in it; a stays at 2, since its action
    // was taken out of the same group.
    undo.undo();
    EXPECT_EQ(b.value, 0);
    EXPECT_EQ(a.value, 2);
    // The step that held only a's action is gone as a whole.
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManagerTest, RemoveAllActionsForgetsEverythingAndReenables)
{
    UndoManager undo;
    Counter c{&undo};
    c.set(1);
    undo.disableUndoRegistration();
    undo.removeAllActions();
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    runEventLoopPass();
    // A close still pending from the first registration must not push the level below 0.
    EXPECT_EQ(undo.groupingLevel(), 0);
}

TEST(UndoManagerTest, ActionNamesFollowTheirSteps)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    Counter c{&undo};
    undo.beginUndoGrouping();
    c.set(1);
    undo.setActionName(QStringLiteral("Move"));
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Move"));
    undo.undo();
    // The name moves to the redo stack together with its step, and no other step is left to give
    // one.
    EXPECT_EQ(undo.undoActionName(), QString());
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Move"));
    undo.redo();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Move"));
}

TEST(UndoManagerTest, LevelsOfUndoDropOldestSteps)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    undo.setLevelsOfUndo(2);
    Counter c{&undo};
    for (int v : {1, 2, 3}) {
        undo.beginUndoGrouping();
        c.set(v);
        undo.endUndoGrouping();
    }
    undo.undo();
    undo.undo();
    // The limit of 2 dropped the step that led back to 0, so the two that remain lead from 3 to 2
    // and from 2 to 1.
    EXPECT_EQ(c.value, 1);
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManagerTest, EndWithoutGroupAndRegistrationWithoutGroupAreIgnored)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    undo.endUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 0);
    Counter c{&undo};
    c.set(1);
    // With grouping by event off, a registration does not open a group by itself, so the action
    // has nowhere to go and is dropped.
    EXPECT_FALSE(undo.canUndo());
}

// A model object that, like an annotation, forgets its own actions when it dies, while one of the manager's
// actions holds the last reference to it.
struct SelfForgetting {
    SelfForgetting(UndoManager *undo, bool *alive) : undo(undo), alive(alive) {}
    // A copy would share the flag and mark the object dead when only the copy had gone.
    SelfForgetting(const SelfForgetting &) = delete;
    UndoManager *undo;
    // Lives outside the object, so a test can read it after the object is destroyed.
    bool *alive;
    ~SelfForgetting()
    {
        // This can run while the manager is just dropping the action that held the last reference,
        // so the manager is entered again in the middle of its own removal.
        undo->removeAllActionsWithTarget(this);
        *alive = false;
    }
};

// An action that keeps the object and registers itself again when it runs, so the object travels between
// the undo and the redo stacks.
void registerKeeping(UndoManager &undo, const void *target, const std::shared_ptr<SelfForgetting> &object)
{
    // Filed under the object itself but without keeping it alive, this gives the destructor an
    // action to remove. The next action holds the reference and is filed under the other target.
    undo.registerUndo(object.get(), [] {});
    undo.registerUndo(target, [&undo, target, object] { registerKeeping(undo, target, object); });
}

TEST(UndoManagerTest, DroppingAStepWhoseActionOwnsAnObjectThatForgetsItselfIsSafe)
{
    // Each entry is one way for the step that owns the object to be dropped.
    const std::vector<std::pair<const char *, std::function<void(UndoManager &, const void *)>>> drops = {
        {"a new change clears the redo step",
         [](UndoManager &undo, const void *owner) {
             // The first undo uses up the empty second step. The next one runs registerKeeping
             // again, which moves the object to the redo stack, where the new registration clears
             // it.
             undo.undo();
             undo.undo();
             undo.beginUndoGrouping();
             undo.registerUndo(owner, [] {});
             undo.endUndoGrouping();
         }},
        {"the owner's target is removed",
         [](UndoManager &undo, const void *owner) { undo.removeAllActionsWithTarget(owner); }},
        {"everything is removed", [](UndoManager &undo, const void *) { undo.removeAllActions(); }},
        {"the step falls off the levels", [](UndoManager &undo, const void *) { undo.setLevelsOfUndo(1); }},
    };
    for (const auto &[what, drop] : drops) {
        UndoManager undo;
        undo.setGroupsByEvent(false);
        bool alive = true;
        int owner = 0;
        undo.beginUndoGrouping();
        // The temporary shared pointer ends with this statement, so from here on the registered
        // action alone keeps the object alive.
        registerKeeping(undo, &owner, std::make_shared<SelfForgetting>(&undo, &alive));
        undo.endUndoGrouping();
        // A second step on top makes the owning step the oldest, so it is the one that falls off
        // when the levels are cut to 1.
        undo.beginUndoGrouping();
        undo.registerUndo(&owner, [] {});
        undo.endUndoGrouping();
        // The object must still live at this point, or its death below could not be put down to
        // the drop.
        ASSERT_TRUE(alive) << what;
        drop(undo, &owner);
        EXPECT_FALSE(alive) << what;
    }
}

} // namespace
