#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKBaseSelectionHandler.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKMouseFollower.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Engine/RKUndoManager.h"

#include <gtest/gtest.h>

namespace {

// A layer engine in miniature: its own objects, selection and stack.
class LayerSource : public RKObjectCreatorDataSource {
public:
    RKAnnotationList objects;
    RKAnnotationList selection;
    std::shared_ptr<RKDrawableObject> pending;
    int32_t ratio = -1;
    QVariantMap constraints;
    RKEventManager stack;
    std::shared_ptr<RKUndoManager> undo = std::make_shared<RKUndoManager>();
    QList<bool> handled;

    QString className() const override { return QStringLiteral("LayerSource"); }
    RKAnnotationList objectContainer() const override { return objects; }
    RKAnnotationList getSelectedObjects() const override { return selection; }
    void setSelection(const std::shared_ptr<RKDrawableObject> &object) override
    {
        for (const auto &selected : selection)
            selected->setSelectionState(false);
        selection.clear();
        if (object) {
            selection.append(object);
            object->setSelectionState(true);
        }
    }
    void addToSelection(const std::shared_ptr<RKDrawableObject> &object) override
    {
        selection.append(object);
        object->setSelectionState(true);
    }
    bool isBaseSelectionDataSource() const override { return true; }
    void eventHandled(bool value, const RKEvent &) override { handled.append(value); }
    std::shared_ptr<RKDrawableObject> pendingObject() const override { return pending; }
    int32_t apectRatio() const override { return ratio; }
    QVariantMap annotationConstraints() const override { return constraints; }
    std::shared_ptr<RKUndoManager> getActiveUndoManager() const override { return undo; }
    RKEventManager *getEventManager() const override { return const_cast<RKEventManager *>(&stack); }

    // A plain frame as the capture and recording tools draw them (no text area).
    std::shared_ptr<RKShapeObject> frame(QRectF rect)
    {
        auto shape = std::make_shared<RKShapeObject>(nullptr, nullptr);
        shape->appendOutline(platform::BezierPath::bezierPathWithRect(RKDrawableObject::unitRectAtOrigin()));
        shape->moveToLocation(rect.center());
        shape->setSize(rect.size());
        shape->setProperties({{kStrokeKey, 1}, {kStrokeWidthKey, 2.0}, {kFillStyleKey, 1}});
        objects.append(shape);
        return shape;
    }
};

RKEvent moved(QPointF at)
{
    return RKEvent(RKEvent::Type::MouseMoved, at, 0, 0);
}

TEST(RKMouseFollowers, TheFrameFollowsAndStopsAtTheEdge)
{
    LayerSource source;
    auto frame = source.frame(QRectF(0, 0, 100, 60));
    source.constraints.insert(kAnnotationBoundaryConstraint, QRectF(0, 0, 500, 400));
    RKMouseFollower follower(&source);
    follower.mouseMoved(moved({200.4, 150.2}));
    EXPECT_EQ(frame->location(), QPointF(200, 151));
    follower.mouseMoved(moved({480, 390}));
    EXPECT_EQ(frame->location(), QPointF(450, 370));
}

TEST(RKMouseFollowers, TheRelaxedFrameMovesOnlyFromItsEdgeZoneByTheMousesStep)
{
    LayerSource source;
    auto frame = source.frame(QRectF(100, 100, 100, 60));
    RKRelaxedMouseFollower follower(&source);
    follower.mouseMoved(moved({150, 130}));
    follower.mouseMoved(moved({160, 135}));
    EXPECT_EQ(frame->location(), QPointF(150, 130));
    // Into the edge zone and beyond: the frame follows each step.
    follower.mouseMoved(moved({195, 135}));
    EXPECT_EQ(frame->location(), QPointF(185, 130));
    // Back inside the moved frame's inner part: still; out again: one step more.
    follower.mouseMoved(moved({200, 140}));
    EXPECT_EQ(frame->location(), QPointF(185, 130));
    follower.mouseMoved(moved({245, 145}));
    EXPECT_EQ(frame->location(), QPointF(230, 135));
}

TEST(RKMouseFollowers, AspectRatioTable)
{
    struct Case {
        int32_t ratio;
        QSizeF drawn;
        double height;
    };
    const Case cases[] = {
        {1, {400, 100}, 300}, {0, {400, 100}, 225}, {1, {400, -100}, -300}, {7, {400, 100}, 100}};
    for (const Case &c : cases) {
        LayerSource source;
        source.ratio = c.ratio;
        auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
        shape->moveToLocation({300, 300});
        shape->setSize(c.drawn);
        source.pending = shape;
        RKAspectRatioHandler handler(&source);
        handler.mouseDown(RKEvent(RKEvent::Type::LeftMouseDown, {100, 250}, 0, 1));
        handler.mouseDragged(RKEvent(RKEvent::Type::LeftMouseDragged, {500, 350}, 0, 1));
        EXPECT_DOUBLE_EQ(shape->size().height(), c.height) << c.ratio;
    }
    // An existing frame dragged by its top-right knob keeps its bottom edge.
    LayerSource source;
    source.ratio = 0;
    auto frame = source.frame(QRectF(100, 100, 400, 300));
    RKAspectRatioHandler handler(&source);
    handler.mouseDown(RKEvent(RKEvent::Type::LeftMouseDown, frame->knobPoint(64), 0, 1));
    handler.mouseDragged(RKEvent(RKEvent::Type::LeftMouseDragged, frame->knobPoint(64), 0, 1));
    EXPECT_DOUBLE_EQ(frame->location().y() - frame->size().height() / 2, 100);
}

TEST(RKBaseSelectionHandler, AKnobPressOnAMultiSelectionPopsNothing)
{
    LayerSource source;
    auto first = source.frame(QRectF(0, 0, 100, 60));
    auto second = source.frame(QRectF(300, 300, 100, 60));
    source.addToSelection(first);
    source.addToSelection(second);
    auto handler = std::make_shared<RKBaseSelectionHandler>(&source);
    handler->setEventManager(&source.stack);
    source.stack.pushEventHandler(handler);
    handler->mouseDown(RKEvent(RKEvent::Type::LeftMouseDown, first->knobPoint(64), 0, 1));
    EXPECT_EQ(source.stack.currentEventHandler(), handler);
    EXPECT_EQ(source.handled, QList<bool>{false});

    // A body press on one object moves it; a press on nothing pops the handler for the one below.
    source.setSelection(nullptr);
    handler->mouseDown(RKEvent(RKEvent::Type::LeftMouseDown, {50, 30}, 0, 1));
    ASSERT_NE(source.stack.currentEventHandler(), nullptr);
    ASSERT_NE(source.stack.currentEventHandler(), handler);
    EXPECT_EQ(source.stack.currentEventHandler()->className(), QStringLiteral("RKDragger"));
    source.stack.currentEventHandler()->mouseDragged(
        RKEvent(RKEvent::Type::LeftMouseDragged, {60, 30}, 0, 1));
    source.stack.currentEventHandler()->mouseUp(RKEvent(RKEvent::Type::LeftMouseUp, {60, 30}, 0, 1));
    EXPECT_EQ(first->location(), QPointF(60, 30));
    EXPECT_EQ(source.stack.currentEventHandler(), handler);
    handler->mouseDown(RKEvent(RKEvent::Type::LeftMouseDown, {1000, 1000}, 0, 1));
    EXPECT_EQ(source.stack.count(), 0);
    EXPECT_TRUE(source.selection.isEmpty());
}

} // namespace

namespace {

// A creator in miniature: it shapes its pending object from the anchor to the pointer and is the data
// source of the space dragger it pushes.
class Creator : public RKBaseEventHandler, public RKObjectCreatorDataSource {
public:
    std::shared_ptr<RKShapeObject> pending;
    std::shared_ptr<RKUndoManager> undo = std::make_shared<RKUndoManager>();
    RKEventManager *stack = nullptr;
    QStringList calls;

    Creator() : RKBaseEventHandler(this) {}
    QString className() const override { return QStringLiteral("Creator"); }
    std::shared_ptr<RKDrawableObject> pendingObject() const override { return pending; }
    RKAnnotationList getSelectedObjects() const override
    {
        return pending ? RKAnnotationList{pending} : RKAnnotationList();
    }
    std::shared_ptr<RKUndoManager> getActiveUndoManager() const override { return undo; }
    void mouseUp(const RKEvent &) override { calls.append(QStringLiteral("up")); }
    void keyUp(const RKEvent &) override { calls.append(QStringLiteral("keyUp")); }
    void keyDown(const RKEvent &event) override
    {
        if (event.keyCode() == kSpaceKeyCode) {
            auto dragger = std::dynamic_pointer_cast<RKBaseEventHandler>(
                RKEngineClassRegistry::createEntry(QStringLiteral("RKSpaceDragger"), this));
            dragger->updateMouseDragPoint(mouseDragPoint());
            stack->pushEventHandler(dragger);
        } else {
            calls.append(QStringLiteral("keyDown"));
        }
    }
};

TEST(RKSpaceDragger, MovesTheHalfDrawnObjectAndItsAnchor)
{
    RKEventManager stack;
    auto creator = std::make_shared<Creator>();
    creator->stack = &stack;
    stack.pushEventHandler(creator);
    creator->pending = std::make_shared<RKShapeObject>(nullptr, nullptr);
    creator->pending->moveToLocation({50, 50});
    creator->pending->setSize({20, 20});
    creator->mouseDown(RKEvent(RKEvent::Type::LeftMouseDown, {40, 40}, 0, 1));
    creator->mouseDragged(RKEvent(RKEvent::Type::LeftMouseDragged, {60, 60}, 0, 1));
    creator->keyDown(RKEvent::keyEvent(RKEvent::Type::KeyDown, kSpaceKeyCode));
    ASSERT_EQ(stack.currentEventHandler()->className(), QStringLiteral("RKSpaceDragger"));
    EXPECT_EQ(stack.currentEventHandler()->pendingObject(), creator->pending);
    stack.currentEventHandler()->mouseDragged(RKEvent(RKEvent::Type::LeftMouseDragged, {70, 65}, 0, 1));
    EXPECT_EQ(creator->pending->location(), QPointF(60, 55));
    EXPECT_EQ(creator->mouseDownPoint(), QPointF(50, 45));
    // Space up hands back to the creator, which goes on from the moved anchor.
    stack.currentEventHandler()->keyUp(RKEvent::keyEvent(RKEvent::Type::KeyUp, kSpaceKeyCode));
    EXPECT_EQ(stack.currentEventHandler(), creator);
    EXPECT_EQ(creator->calls, QStringList{QStringLiteral("keyUp")});
    // A mouse-up while moving ends the move and then the creation.
    creator->keyDown(RKEvent::keyEvent(RKEvent::Type::KeyDown, kSpaceKeyCode));
    stack.currentEventHandler()->mouseUp(RKEvent(RKEvent::Type::LeftMouseUp, {70, 65}, 0, 1));
    EXPECT_EQ(stack.currentEventHandler(), creator);
    EXPECT_EQ(creator->calls, (QStringList{QStringLiteral("keyUp"), QStringLiteral("up")}));
}

} // namespace
