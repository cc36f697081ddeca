#include "Engine/RKUndoManager.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

struct Value {
    RKUndoManager *undo = nullptr;
    int value = 0;
    void set(int newValue)
    {
        const int old = value;
        undo->registerUndo(this, [this, old] { set(old); });
        value = newValue;
    }
};

// Counts the notifications one undo manager posts.
class RKUndoManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &center = platform::NotificationCenter::defaultCenter();
        mTokens = {center.addObserver(kUndogroupDidClose, &undo, [this](const auto &) { ++closed; }),
                   center.addObserver(kUndoActionsRemoved, &undo, [this](const auto &) { ++removed; })};
    }
    void TearDown() override
    {
        for (auto token : mTokens)
            platform::NotificationCenter::defaultCenter().removeObserver(token);
    }

    RKUndoManager undo;
    int closed = 0;
    int removed = 0;

private:
    std::vector<platform::ObserverToken> mTokens;
};

TEST_F(RKUndoManagerTest, SwitchDoesNotCount)
{
    undo.disableUndo();
    undo.disableUndo();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    undo.enableUndo();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    undo.enableUndo();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    undo.disableUndo();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    undo.enableUndo();
}

TEST_F(RKUndoManagerTest, OneGestureIsOneStepClosedAtMouseUp)
{
    Value v{&undo};
    // Mouse-down and first drag: the first change opens the group, then registration goes off.
    v.set(1);
    undo.disableUndo();
    // Further drags, each its own event.
    for (int step = 2; step <= 5; ++step) {
        v.set(step);
        undo.disableUndo();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(undo.canRedo());
    // Mouse-up.
    undo.enableUndo();
    EXPECT_EQ(undo.groupingLevel(), 0);
    undo.undo();
    EXPECT_EQ(v.value, 0);
    EXPECT_FALSE(undo.canUndo());
    // Redo returns to where the gesture ended.
    undo.redo();
    EXPECT_EQ(v.value, 5);
}

TEST_F(RKUndoManagerTest, EnableClosesTheOpenGroupOnceAndAnnouncesIt)
{
    undo.setGroupsByEvent(false);
    Value v{&undo};
    undo.beginUndoGrouping();
    v.set(1);
    // Registration already on: the group stays open and nothing is posted.
    undo.enableUndo();
    EXPECT_EQ(undo.groupingLevel(), 1);
    EXPECT_EQ(closed, 0);

    undo.disableUndo();
    undo.enableUndo();
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(closed, 1);
    // With nothing open, neither enabling nor closing posts anything.
    undo.disableUndo();
    undo.enableUndo();
    undo.endUndoGrouping();
    EXPECT_EQ(closed, 1);
}

TEST_F(RKUndoManagerTest, EveryClosedGroupIsAnnouncedIncludingTheEventGroup)
{
    Value v{&undo};
    v.set(1);
    EXPECT_EQ(closed, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(closed, 1);

    undo.setGroupsByEvent(false);
    undo.beginUndoGrouping();
    undo.beginUndoGrouping();
    v.set(2);
    undo.endUndoGrouping();
    undo.endUndoGrouping();
    EXPECT_EQ(closed, 3);
}

TEST_F(RKUndoManagerTest, EscapeUndoesTheGestureWithoutARedoStep)
{
    Value v{&undo};
    v.set(10);
    undo.disableUndo();
    v.set(20);
    // Escape while dragging.
    undo.enableUndo();
    undo.disableUndo();
    undo.undo();
    undo.enableUndo();
    EXPECT_EQ(v.value, 0);
    EXPECT_FALSE(undo.canRedo());
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
}

TEST_F(RKUndoManagerTest, RemovingATargetsActionsIsAnnounced)
{
    Value v{&undo};
    v.set(1);
    undo.removeAllActionsWithTarget(&v);
    EXPECT_EQ(removed, 1);
    undo.undo();
    EXPECT_EQ(v.value, 1);
}

} // namespace
