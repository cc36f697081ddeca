#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/CreatorFixture.h"
#include "Engine/DrawableObjects/RKArrowCreator.h"
#include "Engine/DrawableObjects/RKBracedLine.h"
#include "Engine/DrawableObjects/RKCornerPath.h"
#include "Engine/DrawableObjects/RKCorneredLine.h"
#include "Engine/DrawableObjects/RKLineCreator.h"
#include "Engine/DrawableObjects/RKShapeObjectCreator.h"
#include "Engine/DrawableObjects/RKStraightLine.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/RKEvent.h"
#include "support/Core/AnnotationXml.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using Type = RKEvent::Type;

class RKCreatorsTest : public CreatorFixture {};

TEST_F(RKCreatorsTest, ARectangleDraggedBackwardsIsOneUndoStepAndItsXmlReadsBack)
{
    use<RKShapeObjectCreator>({{kShapeTypeKey, kShapeRectangle}, {kToolActionId, QStringLiteral("1001")}});
    drag({100, 100}, {60, 160});
    ASSERT_EQ(added(), 1);
    const auto shape = std::dynamic_pointer_cast<RKShapeObject>(last());
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->location(), QPointF(80, 130));
    EXPECT_EQ(shape->size(), QSizeF(-40, 60));
    EXPECT_EQ(shape->toolId(), QStringLiteral("1001"));
    EXPECT_TRUE(shape->layer());

    const auto read =
        testsupport::roundTrip(*shape, RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->shapeType(), kShapeRectangle);
    EXPECT_EQ(read->location(), QPointF(80, 130));
    EXPECT_EQ(read->size(), QSizeF(-40, 60));

    auto undo = document->undoManager();
    EXPECT_TRUE(undo->isUndoRegistrationEnabled());
    undo->undo();
    EXPECT_EQ(added(), 0);
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(RKCreatorsTest, ClicksAndFlatDragsAddNoShape)
{
    struct Case {
        int32_t kind;
        QPointF from, to;
    };
    const Case cases[] = {
        {kShapeRectangle, {50, 50}, {50, 50}}, // a click
        {kShapeEllipse, {50, 50}, {90, 50}},   // no height
        {kShapeRectangle, {50, 50}, {50, 80}}, // no width
        {kShapeFreehand, {50, 50}, {120, 50}}, // on one horizontal line
    };
    for (const Case &c : cases) {
        use<RKShapeObjectCreator>({{kShapeTypeKey, c.kind}});
        drag(c.from, c.to);
        EXPECT_EQ(added(), 0) << c.kind;
        EXPECT_FALSE(document->undoManager()->canUndo()) << c.kind;
        EXPECT_TRUE(document->undoManager()->isUndoRegistrationEnabled()) << c.kind;
    }
}

TEST_F(RKCreatorsTest, ShiftMakesSquaresAndCircles)
{
    use<RKShapeObjectCreator>({{kShapeTypeKey, kShapeEllipse}});
    drag({10, 10}, {60, 30}, kShiftKeyMask);
    ASSERT_EQ(added(), 1);
    EXPECT_EQ(last()->size(), QSizeF(20, 20));
    EXPECT_EQ(last()->location(), QPointF(20, 20));

    use<RKShapeObjectCreator>({{kShapeTypeKey, kShapeRectangle}});
    drag({100, 100}, {70, 160}, kShiftKeyMask);
    EXPECT_EQ(last()->size(), QSizeF(-30, 30));
    EXPECT_EQ(last()->location(), QPointF(85, 115));
}

TEST_F(RKCreatorsTest, HoldingSpaceMovesTheShapeBeingDrawn)
{
    auto creator = use<RKShapeObjectCreator>({{kShapeTypeKey, kShapeRectangle}});
    send(Type::LeftMouseDown, {100, 100});
    send(Type::LeftMouseDragged, {140, 130});
    const auto shape = creator->pendingObject();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->size(), QSizeF(40, 30));
    engine->keyDown(RKEvent::keyEvent(Type::KeyDown, kSpaceKeyCode));
    send(Type::LeftMouseDragged, {160, 150});
    EXPECT_EQ(shape->size(), QSizeF(40, 30));
    EXPECT_EQ(shape->location(), QPointF(140, 135));
    engine->keyUp(RKEvent::keyEvent(Type::KeyUp, kSpaceKeyCode));
    // Shaping goes on from the moved anchor.
    send(Type::LeftMouseDragged, {170, 150});
    EXPECT_EQ(shape->size(), QSizeF(50, 30));
    send(Type::LeftMouseUp, {170, 150});
    ASSERT_EQ(added(), 1);
    EXPECT_EQ(last()->transformedPath().bounds(), QRectF(120, 120, 50, 30));
    document->undoManager()->undo();
    EXPECT_EQ(added(), 0);
}

TEST_F(RKCreatorsTest, EscapeMidDragLeavesNothingAndNoUndoStep)
{
    const QList<QVariantMap> tools = {{{kShapeTypeKey, kShapeRectangle}},
                                      {{kLineTypeKey, kStraightLineType}},
                                      {{kLineTypeKey, kCurlyBraceLineType}},
                                      {{kArrowKey, kStraightArrowType}}};
    for (int i = 0; i < tools.size(); ++i) {
        std::shared_ptr<RKEventHandler> creator;
        if (i == 0)
            creator = use<RKShapeObjectCreator>(tools[i]);
        else if (i < 3)
            creator = use<RKLineCreator>(tools[i]);
        else
            creator = use<RKArrowCreator>(tools[i]);
        send(Type::LeftMouseDown, {20, 20});
        send(Type::LeftMouseDragged, {80, 90});
        ASSERT_TRUE(creator->pendingObject()) << i;
        key(kEscapeKeyCode);
        EXPECT_FALSE(creator->pendingObject()) << i;
        send(Type::LeftMouseUp, {80, 90});
        EXPECT_EQ(added(), 0) << i;
        EXPECT_FALSE(document->undoManager()->canUndo()) << i;
        EXPECT_TRUE(document->undoManager()->isUndoRegistrationEnabled()) << i;
    }
}

TEST_F(RKCreatorsTest, APolygonClosesNearItsFirstVertexOnly)
{
    struct Case {
        QPointF click;
        bool closes;
    };
    // First vertex at (100, 100); the 6 x 6 square round it keeps its near edges only.
    const Case cases[] = {{{102, 102}, true}, {{97, 97}, true}, {{103, 100}, false}, {{100, 103}, false}};
    for (const Case &c : cases) {
        resetEngine(engine);
        engine->setActiveDocument(document);
        const qsizetype before = added();
        auto creator = use<RKShapeObjectCreator>({{kShapeTypeKey, kShapePolygon}});
        click({100, 100});
        send(Type::MouseMoved, {160, 100});
        click({160, 100});
        send(Type::MouseMoved, {160, 150});
        click({160, 150});
        send(Type::MouseMoved, c.click);
        click(c.click);
        if (c.closes) {
            EXPECT_FALSE(creator->pendingObject()) << c.click.x();
            ASSERT_EQ(added(), before + 1) << c.click.x();
            EXPECT_EQ(last()->transformedPath().bounds(), QRectF(100, 100, 60, 50));
            EXPECT_TRUE(document->undoManager()->isUndoRegistrationEnabled());
        } else {
            EXPECT_TRUE(creator->pendingObject()) << c.click.x();
            EXPECT_EQ(added(), before) << c.click.x();
            key(kEscapeKeyCode);
            EXPECT_FALSE(creator->pendingObject());
            EXPECT_EQ(added(), before);
        }
    }
}

TEST_F(RKCreatorsTest, AFlatPolygonIsNotAddedAndShiftSnapsTheRubberBand)
{
    auto creator = use<RKShapeObjectCreator>({{kShapeTypeKey, kShapePolygon}});
    click({10, 10});
    send(Type::MouseMoved, {50, 10});
    click({50, 10});
    send(Type::MouseMoved, {90, 10});
    click({90, 10}, 2);
    EXPECT_EQ(added(), 0);
    EXPECT_FALSE(creator->pendingObject());

    click({10, 10});
    send(Type::MouseMoved, {50, 12});
    click({50, 12});
    // With Shift the band from (50, 12) runs vertically to (50, 80).
    send(Type::MouseMoved, {53, 80}, kShiftKeyMask);
    const auto shape = std::dynamic_pointer_cast<RKShapeObject>(creator->pendingObject());
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->transformedPath().bounds(), QRectF(10, 10, 40, 70));
    // Releasing Shift moves the band back to the pointer at once.
    engine->flagsChanged(RKEvent(Type::FlagsChanged, {}, 0));
    EXPECT_EQ(shape->transformedPath().bounds(), QRectF(10, 10, 43, 70));
}

TEST_F(RKCreatorsTest, StraightLinesAndBracesFollowTheDrag)
{
    use<RKLineCreator>({{kLineTypeKey, kStraightLineType}, {kToolActionId, QStringLiteral("1003")}});
    drag({10, 10}, {110, 60}, kShiftKeyMask);
    ASSERT_EQ(added(), 1);
    const auto line = std::dynamic_pointer_cast<RKStraightLine>(last());
    ASSERT_TRUE(line);
    EXPECT_EQ(endPoints(line->transformedPath()), (QList<QPointF>{{10, 10}, {110, 10}}));
    const auto read = testsupport::roundTrip(*line, RKStraightLine::initLineInLayer(nullptr, nullptr));
    ASSERT_TRUE(read);
    EXPECT_EQ(endPoints(read->transformedPath()), (QList<QPointF>{{10, 10}, {110, 10}}));

    use<RKLineCreator>({{kLineTypeKey, kCurlyBraceLineType}});
    drag({100, 100}, {50, 150});
    ASSERT_EQ(added(), 2);
    const auto brace = std::dynamic_pointer_cast<RKBracedLine>(last());
    ASSERT_TRUE(brace);
    EXPECT_EQ(brace->location(), QPointF(75, 125));
    EXPECT_EQ(brace->size(), QSizeF(-50, 50));

    use<RKLineCreator>({{kLineTypeKey, kStraightLineType}});
    click({40, 40});
    EXPECT_EQ(added(), 2);
    document->undoManager()->undo();
    EXPECT_EQ(added(), 1);
}

TEST_F(RKCreatorsTest, ACorneredLineKeepsTheClickedCornersUntilTheDoubleClick)
{
    auto creator = use<RKLineCreator>({{kLineTypeKey, kSharpCorneredLineType}});
    click({0, 0});
    send(Type::MouseMoved, {100, 0});
    click({100, 0});
    send(Type::MouseMoved, {100, 50});
    click({100, 50});
    EXPECT_EQ(added(), 0);
    send(Type::LeftMouseDown, {100, 50}, 0, 2);
    send(Type::LeftMouseUp, {100, 50}, 0, 2);
    ASSERT_EQ(added(), 1);
    EXPECT_FALSE(creator->pendingObject());
    const auto line = std::dynamic_pointer_cast<RKCorneredLine>(last());
    ASSERT_TRUE(line);
    EXPECT_EQ(endPoints(line->transformedPath()), (QList<QPointF>{{0, 0}, {100, 0}, {100, 50}}));
    EXPECT_TRUE(document->undoManager()->isUndoRegistrationEnabled());
    document->undoManager()->undo();
    EXPECT_EQ(added(), 0);
}

TEST_F(RKCreatorsTest, ChangingTheLineTypeGivesUpTheLineInProgress)
{
    auto creator = use<RKLineCreator>({{kLineTypeKey, kSharpCorneredLineType}});
    click({0, 0});
    send(Type::MouseMoved, {40, 30});
    ASSERT_TRUE(creator->pendingObject());
    panel.values.insert(kLineTypeKey, kCurlyBraceLineType);
    send(Type::MouseMoved, {60, 30});
    EXPECT_FALSE(creator->pendingObject());
    EXPECT_EQ(added(), 0);
    EXPECT_TRUE(document->undoManager()->isUndoRegistrationEnabled());
}

TEST_F(RKCreatorsTest, RoundCornersGetHandlesTwentyLongOnACommonTangent)
{
    // Press at the start, move to the corner, click there, move on: the creators' order of calls.
    platform::BezierPath path;
    path.moveToPoint({0, 0});
    RKCornerPath::moveRubberBand(path, {100, 0}, true, false);
    // The first piece is straight: its handles lie on its ends.
    QPointF points[3];
    path.elementAtIndex(1, points);
    EXPECT_EQ(points[0], QPointF(0, 0));
    EXPECT_EQ(points[1], QPointF(100, 0));

    RKCornerPath::appendClick(path, {100, 0}, true);
    RKCornerPath::moveRubberBand(path, {100, 100}, true, false);
    ASSERT_EQ(path.elementCount(), 3);
    QPointF joint[3];
    QPointF next[3];
    path.elementAtIndex(1, joint);
    path.elementAtIndex(2, next);
    const QPointF before = joint[1];
    const QPointF after = next[0];
    EXPECT_NEAR(QLineF(before, {100, 0}).length(), 20.0, 1e-4);
    EXPECT_NEAR(QLineF(after, {100, 0}).length(), 20.0, 1e-4);
    EXPECT_NEAR((before + after).x(), 200.0, 1e-4);
    EXPECT_NEAR((before + after).y(), 0.0, 1e-4);
    // The handle toward the start lies on the start's side.
    EXPECT_LT(QLineF(before, {0, 0}).length(), QLineF(after, {0, 0}).length());
    EXPECT_EQ(next[1], QPointF(100, 100));

    // Three points in one place append nothing.
    platform::BezierPath still;
    still.moveToPoint({5, 5});
    RKCornerPath::appendClick(still, {5, 5}, true);
    const int count = still.elementCount();
    RKCornerPath::curvePathToPoint(still, {5, 5});
    EXPECT_EQ(still.elementCount(), count);
}

TEST_F(RKCreatorsTest, StraightArrowsSnapWithShift)
{
    struct Case {
        QPointF to, end;
    };
    const Case cases[] = {{{60, 40}, {60, 10}}, {{20, 60}, {10, 60}}, {{40, 40}, {40, 10}}};
    qsizetype count = 0;
    for (const Case &c : cases) {
        use<RKArrowCreator>({{kArrowKey, kStraightArrowType}, {kToolActionId, QStringLiteral("1008")}});
        drag({10, 10}, c.to, kShiftKeyMask);
        ASSERT_EQ(added(), ++count);
        const auto arrow = std::dynamic_pointer_cast<RKStraightArrow>(last());
        ASSERT_TRUE(arrow);
        EXPECT_EQ(arrow->location(), c.end);
        EXPECT_EQ(arrow->toolId(), QStringLiteral("1008"));
    }
}

TEST_F(RKCreatorsTest, APolylineArrowTakesTheClickedPoints)
{
    auto creator = use<RKArrowCreator>({{kArrowKey, kPolylineArrowType}});
    EXPECT_FALSE(creator->needsSpaceDrag());
    click({10, 10});
    send(Type::MouseMoved, {80, 10});
    click({80, 10});
    send(Type::MouseMoved, {80, 70});
    click({80, 70});
    send(Type::LeftMouseDown, {80, 70}, 0, 2);
    send(Type::LeftMouseUp, {80, 70}, 0, 2);
    ASSERT_EQ(added(), 1);
    const auto arrow = std::dynamic_pointer_cast<RKStraightArrow>(last());
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->arrowType(), kPolylineArrowType);
    const QList<QPointF> corners{{10, 10}, {80, 10}, {80, 70}};
    QList<QPointF> drawn = endPoints(arrow->bezierPath().transformed(arrow->transform()));
    ASSERT_EQ(drawn.size(), corners.size());
    for (int i = 0; i < corners.size(); ++i)
        EXPECT_LT(QLineF(drawn[i], corners[i]).length(), 1e-6) << i;
    const auto read =
        testsupport::roundTrip(*arrow, RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->arrowType(), kPolylineArrowType);
    EXPECT_EQ(read->transformedPath().bounds(), arrow->transformedPath().bounds());
    document->undoManager()->undo();
    EXPECT_EQ(added(), 0);

    // Another kind chosen while one is being built gives it up.
    click({10, 10});
    send(Type::MouseMoved, {50, 50});
    panel.values.insert(kArrowKey, kCurvedArrowType);
    send(Type::MouseMoved, {60, 50});
    EXPECT_FALSE(creator->pendingObject());
    EXPECT_TRUE(document->undoManager()->isUndoRegistrationEnabled());
}

TEST_F(RKCreatorsTest, ToolCursorsAreNamedByKind)
{
    const QList<QPair<int, QString>> shapes = {{0, "S6"}, {1, "S1"}, {2, "S2"}, {3, "S3"}, {4, "S4"},
                                               {5, "S5"}, {6, "S8"}, {7, "S7"}, {12, "S6"}};
    for (const auto &[kind, name] : shapes)
        EXPECT_EQ(RKShapeObjectCreator::cursorImageNameForShapeType(kind), name) << kind;
    const QList<QPair<int, QString>> lines = {{0, "L1"}, {1, "L2"}, {2, "L3"}, {3, "L4"},
                                              {4, "L5"}, {5, "L6"}, {9, "L1"}};
    for (const auto &[type, name] : lines)
        EXPECT_EQ(RKLineCreator::cursorImageNameForLineType(type), name) << type;
    const QList<QPair<int, QString>> arrows = {{0, "A1"}, {1, "A3"}, {2, "A2"}, {5, "A1"}};
    for (const auto &[type, name] : arrows)
        EXPECT_EQ(RKArrowCreator::cursorImageNameForArrowType(type), name) << type;
    // Every image is in the bundle, with the shared hot spot.
    for (const QString name : {"S1", "S8", "L6", "A3"}) {
        const QCursor cursor = RKBaseCreator::toolCursorNamed(name);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << name.toStdString();
        EXPECT_EQ(cursor.hotSpot(), kCursorHotspot) << name.toStdString();
    }
}

} // namespace
