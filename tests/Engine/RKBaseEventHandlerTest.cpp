/*
 * Checks the base mouse and key handling and the stack that handlers are pushed on. Handlers are
 * built on a small data source that supplies the undo manager and the constraints. Mouse events
 * fix the rounded points that offsets are computed from, and a press also marks where a gesture
 * begins, so that Escape can roll back to it. The stack links a handler to the one below on push,
 * and on pop it cleans the handler up and clears its links.
 */
#include "Engine/RKBaseEventHandler.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Engine/RKUndoManager.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Smallest data source a handler can work with. The tests share its undo manager with the handler,
// and the constraints stay empty until a test inserts one.
class Source : public RKObjectCreatorDataSource {
public:
    std::shared_ptr<RKUndoManager> undo = std::make_shared<RKUndoManager>();
    QVariantMap constraints;
    QString className() const override { return QStringLiteral("Source"); }
    std::shared_ptr<RKUndoManager> getActiveUndoManager() const override { return undo; }
    QVariantMap annotationConstraints() const override { return constraints; }
};

// Counts the cleanups and still runs the base version, so the counting leaves the behaviour as it
// is.
class CountingHandler : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    int cleanups = 0;
    void cleanUpDanglingObject() override
    {
        ++cleanups;
        RKBaseEventHandler::cleanUpDanglingObject();
    }
};

RKEvent at(RKEvent::Type type, QPointF point)
{
    return RKEvent(type, point, 0, 1);
}

RKEvent escape()
{
    return RKEvent::keyEvent(RKEvent::Type::KeyDown, kEscapeKeyCode);
}

// An integer with undo. The undo action calls set() again, which registers the opposite step, so
// an undo can itself be redone. The undo manager keeps the object's address, so the object must
// stay in place while steps are pending.
struct Value {
    RKUndoManager *undo;
    int value = 0;
    void set(int newValue)
    {
        const int old = value;
        undo->registerUndo(this, [this, old] { set(old); });
        value = newValue;
    }
};

TEST(RKBaseEventHandler, PointsAreFlooredInXAndCeiledInY)
{
    Source source;
    RKBaseEventHandler handler(&source);
    handler.mouseDown(at(RKEvent::Type::LeftMouseDown, {10.6, 20.2}));
    // 10.6 goes down to 10 and 20.2 goes up to 21.
    EXPECT_EQ(handler.mouseDownPoint(), QPointF(10, 21));
    handler.mouseDragged(at(RKEvent::Type::LeftMouseDragged, {13.9, 18.5}));
    EXPECT_EQ(handler.mouseDragPoint(), QPointF(13, 19));
    // Offsets are taken from the rounded points: (13 - 10, 19 - 21) is (3, -2).
    EXPECT_EQ(handler.dragOffset(), QPointF(3, -2));
    EXPECT_EQ(handler.mouseDowntoDragOffset(), QPointF(3, -2));
    handler.mouseUp(at(RKEvent::Type::LeftMouseUp, {-0.5, -0.5}));
    // Negative values tell flooring from cutting off the decimals: -0.5 becomes -1 in x and 0 in
    // y.
    EXPECT_EQ(handler.mouseUpPoint(), QPointF(-1, 0));
    handler.moveMousedownBy({0.5, 0.5});
    // The moved point is rounded again: (10.5, 21.5) becomes (10, 22).
    EXPECT_EQ(handler.mouseDownPoint(), QPointF(10, 22));
}

TEST(RKEventManager, PushLinksPopUnlinksAndCleansUp)
{
    Source source;
    RKEventManager stack;
    auto bottom = std::make_shared<CountingHandler>(&source);
    auto top = std::make_shared<CountingHandler>(&source);
    // Popping an empty stack must do nothing.
    stack.popEventHandler();
    EXPECT_EQ(stack.currentEventHandler(), nullptr);

    stack.pushEventHandler(bottom);
    EXPECT_EQ(bottom->nextEventHandler(), nullptr);
    stack.pushEventHandler(top);
    EXPECT_EQ(top->nextEventHandler(), bottom);
    EXPECT_EQ(stack.nextEventHandler(top.get()), bottom);
    // The bottom handler and a handler that was never pushed both give null, so null alone does
    // not tell the two apart.
    EXPECT_EQ(stack.nextEventHandler(bottom.get()), nullptr);
    CountingHandler stranger(&source);
    EXPECT_EQ(stack.nextEventHandler(&stranger), nullptr);
    EXPECT_EQ(top->owningStack(), &stack);

    stack.popEventHandler();
    EXPECT_EQ(top->cleanups, 1);
    EXPECT_EQ(top->nextEventHandler(), nullptr);
    EXPECT_EQ(top->owningStack(), nullptr);
    EXPECT_EQ(stack.currentEventHandler(), bottom);
    // Cleaning up the stack also cleans up the handlers still on it before it is left empty.
    stack.cleanup();
    EXPECT_EQ(bottom->cleanups, 1);
    EXPECT_EQ(stack.count(), 0);
}

TEST(RKEventManager, AHandlerPopsOnlyTheStackItWasPushedOn)
{
    Source source;
    RKEventManager editor;
    RKEventManager layer;
    auto tool = std::make_shared<CountingHandler>(&source);
    auto helper = std::make_shared<CountingHandler>(&source);
    editor.pushEventHandler(tool);
    layer.pushEventHandler(helper);
    // The helper ends its gesture: the editor's tool stays where it is.
    EXPECT_TRUE(helper->popFromOwningStack());
    EXPECT_EQ(layer.count(), 0);
    EXPECT_EQ(editor.currentEventHandler(), tool);
    // A handler that is not the top of its stack pops nothing.
    auto second = std::make_shared<CountingHandler>(&source);
    editor.pushEventHandler(second);
    EXPECT_FALSE(tool->popFromOwningStack());
    EXPECT_EQ(editor.count(), 2);
}

TEST(RKBaseEventHandler, EscapeTakesBackOnlyTheGestureInProgress)
{
    Source source;
    Value value{source.undo.get()};
    RKBaseEventHandler handler(&source);

    // A finished edit, then a gesture that changes the value and is cancelled.
    value.set(1);
    // Running the event loop here closes the undo step, so this edit stays separate from the
    // gesture that follows.
    QCoreApplication::processEvents();
    handler.mouseDown(at(RKEvent::Type::LeftMouseDown, {0, 0}));
    value.set(2);
    source.undo->disableUndo();
    QCoreApplication::processEvents();
    // Registration is off, so this change leaves no undo step. The step from set(2) still holds
    // the old value 1, so cancelling goes from 3 straight to 1.
    value.set(3);
    handler.keyDown(escape());
    EXPECT_EQ(value.value, 1);
    // A cancelled gesture must not come back through redo.
    EXPECT_FALSE(source.undo->canRedo());
    EXPECT_TRUE(source.undo->isUndoRegistrationEnabled());

    // Escape with no gesture in progress leaves the finished edit alone.
    handler.keyDown(escape());
    EXPECT_EQ(value.value, 1);
    EXPECT_TRUE(source.undo->canUndo());

    // A gesture that changed nothing yet: the edit before it stays too, and registration comes back on.
    handler.mouseDown(at(RKEvent::Type::LeftMouseDown, {0, 0}));
    source.undo->disableUndo();
    handler.keyDown(escape());
    EXPECT_EQ(value.value, 1);
    EXPECT_TRUE(source.undo->isUndoRegistrationEnabled());
    // The first edit is still on the stack after both Escapes, and undoing it brings back the
    // starting value 0.
    source.undo->undo();
    EXPECT_EQ(value.value, 0);
}

TEST(RKBaseEventHandler, BoundaryKeepsTheObjectInsideAndNoBoundaryLeavesItAlone)
{
    Source source;
    RKBaseEventHandler handler(&source);
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->setSize({20, 10});
    // The location is the centre, so the shape spans 45 to 55 in y.
    shape->moveToLocation({6, 50});
    // No boundary: a missing rectangle is not the zero rectangle, nothing moves.
    handler.applyBoundaryConstraintForObject(shape);
    EXPECT_EQ(shape->location(), QPointF(6, 50));

    // The same handler picks up the new constraint, because it asks the data source again at each
    // call.
    source.constraints.insert(kAnnotationBoundaryConstraint, QRectF(30, 30, 100, 40));
    handler.applyBoundaryConstraintForObject(shape);
    // Bounds from x = -4, 20 wide: centred at 10; above the 40-high boundary: down to 35.
    EXPECT_EQ(shape->location(), QPointF(10, 35));
}

} // namespace
