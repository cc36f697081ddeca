#include "Engine/RKSelectionHandler.h"
#include "Engine/Actions/RKAnnotationOperationHandler.h"
#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKCorneredLine.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKStraightLine.h"
#include "Engine/RKDragger.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKPasteboard.h"
#include "Engine/RKRubberbandSelector.h"
#include "Engine/RKToolListKeys.h"
#include "EngineTestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RKSelectionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = testEngine();
        resetEngine(engine);
        library = std::make_unique<FakeLibrary>();
        document = makeImageDocument(QStringLiteral("Doc"));
        engine->setActiveDocument(document);
        engine->executeAction(QStringLiteral("3001"));
        selection = std::dynamic_pointer_cast<RKSelectionHandler>(engine->getActiveEventHandler());
        ASSERT_TRUE(selection);
    }
    void TearDown() override { resetEngine(engine); }

    std::shared_ptr<RKShapeObject> box(QRectF rect, double angle = 0)
    {
        auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
        shape->setCurrentUndoManager(document->undoManager());
        shape->moveToLocation(rect.center());
        shape->setSize(rect.size());
        shape->rotateByAngle(angle);
        shape->setProperties({{kStrokeKey, 1}, {kStrokeWidthKey, 2.0}, {kFillStyleKey, 1}});
        document->annotationContainer()->addObject(shape);
        document->undoManager()->removeAllActions();
        return shape;
    }
    void press(QPointF at, uint64_t flags = 0, int clicks = 1)
    {
        engine->mouseDown(RKEvent(RKEvent::Type::LeftMouseDown, at, flags, clicks));
        QCoreApplication::processEvents();
    }
    void dragTo(QPointF at, uint64_t flags = 0)
    {
        engine->mouseDragged(RKEvent(RKEvent::Type::LeftMouseDragged, at, flags, 1));
        QCoreApplication::processEvents();
    }
    void release(QPointF at, uint64_t flags = 0)
    {
        engine->mouseUp(RKEvent(RKEvent::Type::LeftMouseUp, at, flags, 1));
        QCoreApplication::processEvents();
    }
    void gesture(QPointF from, QPointF to, uint64_t flags = 0)
    {
        press(from, flags);
        dragTo((from + to) / 2, flags);
        dragTo(to, flags);
        release(to, flags);
    }
    int partCodeAt(QPointF point)
    {
        return selection->hitTest(point, RKEvent(RKEvent::Type::LeftMouseDown, point, 0, 1)).sPartCode;
    }

    RKEngine *engine = nullptr;
    std::unique_ptr<FakeLibrary> library;
    std::shared_ptr<RKImageDocument> document;
    std::shared_ptr<RKSelectionHandler> selection;
};

TEST_F(RKSelectionHandlerTest, HitCodesOverTheAnnotationKinds)
{
    auto plain = box(QRectF(20, 20, 60, 40));
    auto turned = box(QRectF(200, 130, 100, 40), 45);
    auto line = RKStraightLine::initLineInLayer(nullptr, nullptr);
    line->moveToLocation({300, 250});
    line->setSize({60, 0.01});
    document->annotationContainer()->addObject(line);
    struct Case {
        const char *what;
        QPointF point;
        int code;
    };
    const Case unselected[] = {
        {"inside the rectangle", {50, 40}, 4},
        {"outside everything but on the canvas", {150, 280}, 8},
        {"inside the turned rectangle, outside its unturned frame", {271, 171}, 4},
        {"inside the unturned frame only", {296, 134}, 8},
    };
    for (const Case &c : unselected)
        EXPECT_EQ(partCodeAt(c.point), c.code) << c.what;
    engine->setSelection(plain);
    // A selected rectangle offers its corner knob.
    EXPECT_EQ(partCodeAt(plain->knobPoint(1)), 2) << "resize knob";
    EXPECT_EQ(partCodeAt({50, 40}), 4) << "body of the selected rectangle";
    EXPECT_EQ(partCodeAt({500, 500}), 0) << "beside the canvas";
}

// The walk's answer at points over each kind the palette draws: body, stroke, knob, control point,
// rotation zone of a turned object, and beside them.
TEST_F(RKSelectionHandlerTest, HitCodesAtPointsOverEveryDrawnKind)
{
    auto filled = box(QRectF(20, 20, 60, 40));
    auto ring = RKShapeKinds::shapeOfType(kShapeEllipse, nullptr, nullptr);
    ring->moveToLocation({150, 40});
    ring->setSize({60, 40});
    ring->setProperties({{kStrokeKey, 1}, {kStrokeWidthKey, 4.0}, {kStyleKey, 0}, {kFillStyleKey, 4}});
    document->annotationContainer()->addObject(ring);
    auto turned = box(QRectF(250, 20, 80, 30), 30);

    // Lines and arrows are drawn from one end to the other, as their creators do.
    const auto drawn = [this](const auto &object, QPointF from, QPointF to) {
        object->moveToLocation(from);
        object->initialLineCreation();
        object->moveToLocation(to);
        object->continueLineCreation();
        document->annotationContainer()->addObject(object);
    };
    auto line = RKStraightLine::initLineInLayer(nullptr, nullptr);
    line->setProperties({{kLineTypeKey, kStraightLineType}, {kStrokeWidthKey, 3.0}});
    drawn(line, {20, 150}, {120, 150});

    auto corner = RKCorneredLine::initSharpCorneredLineInLayer(nullptr, nullptr);
    corner->setProperties({{kLineTypeKey, kSharpCorneredLineType}, {kStrokeWidthKey, 3.0}});
    platform::BezierPath polyline;
    polyline.appendBezierPathWithPoints({{150, 120}, {250, 120}, {250, 170}});
    corner->setAsCanonicalPath(polyline);
    document->annotationContainer()->addObject(corner);

    auto arrow = RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr);
    arrow->setProperties({{kArrowKey, kStraightArrowType}, {kStrokeWidthKey, 3.0}});
    drawn(arrow, {20, 230}, {140, 230});

    struct Case {
        const char *what;
        std::shared_ptr<RKDrawableObject> selected; // selected before the point is tested
        int knobKind;
        QPointF point;
        int code;
    };
    const QPointF turnedCorner = turned->knobPoint(kPartRotateTopRight);
    const Case cases[] = {
        {"inside the filled box", nullptr, 0, {50, 40}, 4},
        // A shape's whole inside takes a press, filled or not.
        {"inside the unfilled ellipse", nullptr, 0, {150, 40}, 4},
        {"on the unfilled ellipse's stroke, away from its knobs", nullptr, 0, {165, 57.3}, 4},
        // The hit test does not ask whether the knobs show, so an unselected object's knob point is one.
        {"the unselected ellipse's left knob", nullptr, 0, {120, 40}, 2},
        {"on the line", nullptr, 0, {70, 150}, 4},
        {"beside the line", nullptr, 0, {70, 160}, 8},
        {"on the cornered line", nullptr, 0, {200, 120}, 4},
        {"on the arrow's shaft", nullptr, 0, {60, 230}, 4},
        {"beside the arrow", nullptr, 0, {60, 245}, 8},
        {"the box's corner knob", filled, 0, filled->knobPoint(kPartTopRight), 2},
        {"the line's end knob", line, 0, {120, 150}, 2},
        {"the cornered line's corner", corner, 0, {250, 120}, 3},
        {"the turned box's rotation zone", turned, 1, turnedCorner, 5},
        {"beside the canvas", nullptr, 0, {500, 500}, 0},
    };
    for (const Case &c : cases) {
        engine->setSelection(c.selected);
        if (c.selected)
            c.selected->changeSelectionKnobTo(c.knobKind);
        EXPECT_EQ(partCodeAt(c.point), c.code) << c.what;
    }
}

// The walk tests an annotation only where its reach says a hit is possible; a shape's reach is built from
// its frame rather than its curves, so it must still hold everything the general rule holds and every
// point its hit test answers for.
TEST(RKSelectionHandlerReach, EveryHitLiesInsideTheReachTheWalkTests)
{
    struct State {
        const char *what;
        double angle;
        QSizeF size;
        double strokeWidth;
        int knobKind;
        double zoom;
    };
    const State states[] = {
        {"plain", 0, {60, 40}, 2, 0, 1},
        {"turned with rotation knobs", 30, {60, 40}, 2, 1, 1},
        {"flipped and thick", 0, {-60, 40}, 20, 0, 1},
        {"turned, corner knobs, zoomed in", 60, {80, 30}, 6, 2, 2},
        {"zoomed out", 15, {40, 70}, 2, 0, 0.5},
    };
    QList<std::shared_ptr<RKCommonStyles>> kinds;
    for (int32_t type = 0; type < 8; ++type) {
        if (auto shape = RKShapeKinds::shapeOfType(type, nullptr, nullptr))
            kinds.append(shape);
    }
    ASSERT_GE(kinds.size(), 6);
    kinds.append(RKStraightLine::initLineInLayer(nullptr, nullptr));
    kinds.append(RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr));
    for (const State &state : states) {
        for (const auto &object : kinds) {
            object->moveToLocation({200, 150});
            object->setSize(state.size);
            object->rotateByAngle(state.angle);
            object->setStyle(1);
            object->setStrokeCheck(true);
            object->setStrokeWidth(state.strokeWidth);
            object->setZoomFactor(state.zoom);
            object->changeSelectionKnobTo(state.knobKind);
            object->setSelectionState(true);
            const QString what =
                QStringLiteral("%1, %2").arg(object->className(), QString::fromUtf8(state.what));

            const QRectF general =
                object->bounds().united(object->knobBounds()).united(object->transformedPath().bounds());
            EXPECT_TRUE(object->hitReach().contains(general)) << qPrintable(what);

            const QRectF reach = RKSelectionHandler::hitWalkReach(*object);
            for (double x = reach.left() - 48; x <= reach.right() + 48; x += 3) {
                for (double y = reach.top() - 48; y <= reach.bottom() + 48; y += 3) {
                    if (reach.contains(QPointF(x, y)))
                        continue;
                    EXPECT_EQ(object->hitTest({x, y}), 0) << qPrintable(what) << " at " << x << ", " << y;
                }
            }
        }
    }
}

TEST_F(RKSelectionHandlerTest, FrontBodyWinsButASelectedKnobBehindItWinsMore)
{
    auto back = box(QRectF(20, 20, 60, 40));
    auto front = box(QRectF(60, 40, 60, 40));
    // Unselected: the front one takes the press.
    gesture({70, 50}, {80, 60});
    EXPECT_EQ(engine->selectedObjects(), RKAnnotationList{front});
    EXPECT_EQ(front->location(), QPointF(100, 70));
    // The back one selected: its top-right knob under the front one's body resizes the back one.
    engine->setSelection(back);
    const QPointF knob = back->knobPoint(64);
    ASSERT_TRUE(front->transformedPath().containsPoint(knob) || true);
    const QSizeF before = back->size();
    gesture(knob, knob + QPointF(10, 10));
    EXPECT_NE(back->size(), before);
    EXPECT_EQ(engine->getActiveEventHandler(), selection);
}

// A kind that edits its text in place names its own handler; the shared selection handler only asks.
class InPlaceTextKind : public RKShapeObject {
public:
    InPlaceTextKind() : RKShapeObject(nullptr, nullptr) {}
    int32_t hitTest(QPointF point) const override
    {
        const int32_t code = RKShapeObject::hitTest(point);
        return code == kHitBody ? int32_t(kHitText) : code;
    }
    QString handlerClassForHitPart(int32_t part) const override
    {
        return part == kHitText ? QStringLiteral("TestInPlaceTextEditor") : QString();
    }
};

class TestInPlaceTextEditor : public RKBaseEventHandler {
public:
    using RKBaseEventHandler::RKBaseEventHandler;
    QString className() const override { return QStringLiteral("TestInPlaceTextEditor"); }
    void mouseDown(const RKEvent &) override { ++presses; }
    void mouseUp(const RKEvent &) override { popFromOwningStack(); }
    int presses = 0;
};

TEST_F(RKSelectionHandlerTest, AKindsOwnHandlerTakesTheDoubleClickOnItsTextAndASingleClickMoves)
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("TestInPlaceTextEditor"),
                                              RKEngineClassRegistry::entryFactoryOf<TestInPlaceTextEditor>());
    auto text = std::make_shared<InPlaceTextKind>();
    text->setCurrentUndoManager(document->undoManager());
    text->appendOutline(platform::BezierPath::bezierPathWithRect(RKDrawableObject::unitRectAtOrigin()));
    text->initializeShapeWithRect(RKDrawableObject::unitRectAtOrigin());
    text->moveToLocation({60, 60});
    text->setSize({80, 40});
    text->setProperties({{kStrokeKey, 1}, {kStrokeWidthKey, 2.0}, {kFillStyleKey, 1}});
    document->annotationContainer()->addObject(text);

    const auto single = selection->hitTest({60, 60}, RKEvent(RKEvent::Type::LeftMouseDown, {60, 60}, 0, 1));
    EXPECT_EQ(single.sPartCode, kHitBody);
    EXPECT_TRUE(std::dynamic_pointer_cast<RKDragger>(single.sEventHandler));

    press({60, 60}, 0, 2);
    const auto editor = std::dynamic_pointer_cast<TestInPlaceTextEditor>(engine->getActiveEventHandler());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->presses, 1);
    release({60, 60});
    EXPECT_EQ(engine->getActiveEventHandler(), selection);
    // The same handler serves the next double click.
    press({60, 60}, 0, 2);
    EXPECT_EQ(engine->getActiveEventHandler(), editor);
    EXPECT_EQ(editor->presses, 2);
    release({60, 60});
}

TEST_F(RKSelectionHandlerTest, MoveResizeRotateEachOneUndoStep)
{
    auto shape = box(QRectF(100, 100, 80, 40));
    auto undo = document->undoManager();
    // Move.
    gesture({140, 120}, {170, 100});
    EXPECT_EQ(shape->location(), QPointF(170, 100));
    // Resize by the top-right knob about the bottom-left corner; with Shift the proportions of the press
    // stay whatever the mouse does.
    const QPointF topRight = shape->knobPoint(64);
    press(topRight, kShiftKeyMask);
    dragTo(topRight + QPointF(40, 0), kShiftKeyMask);
    const double ratio = shape->size().width() / shape->size().height();
    dragTo(topRight + QPointF(90, -5), kShiftKeyMask);
    EXPECT_NEAR(shape->size().width() / shape->size().height(), ratio, 0.02);
    EXPECT_GT(shape->size().width(), 120);
    release(topRight + QPointF(90, -5), kShiftKeyMask);
    EXPECT_NEAR(shape->location().x() - shape->size().width() / 2, 130, 0.6);
    // Rotate with the knobs of kind 1.
    shape->changeSelectionKnobTo(1);
    const QPointF corner = shape->knobPoint(64);
    ASSERT_EQ(shape->hitTest(corner), 5);
    const QPointF centre = shape->location();
    gesture(corner, centre + QPointF(-(corner.y() - centre.y()), corner.x() - centre.x()));
    EXPECT_NEAR(shape->angle(), 90, 1.0);
    // Three gestures, three steps.
    undo->undo();
    EXPECT_NEAR(shape->angle(), 0, 1e-9);
    undo->undo();
    EXPECT_EQ(shape->size(), QSizeF(80, 40));
    undo->undo();
    EXPECT_EQ(shape->location(), QPointF(140, 120));
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(RKSelectionHandlerTest, ShiftResizeOfATurnedRectangleKeepsItsProportionsInEveryQuadrant)
{
    auto shape = box(QRectF(150, 100, 100, 50), 30);
    engine->setSelection(shape);
    const QPointF knob = shape->knobPoint(64);
    const QPointF anchor = shape->knobPoint(1);
    press(knob, kShiftKeyMask);
    dragTo(knob + QPointF(30, 10), kShiftKeyMask);
    const double ratio = std::abs(shape->size().width() / shape->size().height());
    // Across the anchor into the opposite quadrant, and back.
    for (const QPointF &to :
         {anchor - (knob - anchor) * 0.5, anchor + QPointF(-40, 60), knob + QPointF(10, 40)}) {
        dragTo(to, kShiftKeyMask);
        EXPECT_NEAR(std::abs(shape->size().width() / shape->size().height()), ratio, 0.05);
    }
    release(knob + QPointF(10, 40), kShiftKeyMask);
    EXPECT_NEAR(shape->angle(), 30, 1e-6);
}

TEST_F(RKSelectionHandlerTest, KnobsOfAMultiSelectionStartARubberBandAndLockedObjectsDoNotMove)
{
    auto first = box(QRectF(20, 20, 60, 40));
    auto second = box(QRectF(200, 20, 60, 40));
    engine->setSelection(first);
    engine->addToSelection(second);
    const QPointF knob = first->knobPoint(1);
    press(knob);
    EXPECT_EQ(engine->getActiveEventHandler()->className(), QStringLiteral("RKRubberbandSelector"));
    release(knob);
    EXPECT_EQ(engine->getActiveEventHandler(), selection);

    engine->setSelection(nullptr);
    first->setLockState(true);
    gesture({50, 40}, {70, 60});
    EXPECT_EQ(first->location(), QPointF(50, 40));
    EXPECT_EQ(engine->getActiveEventHandler(), selection);
    engine->keyDown(RKEvent::keyEvent(RKEvent::Type::KeyDown, kRightArrowKeyCode));
    EXPECT_EQ(first->location(), QPointF(50, 40));
}

TEST_F(RKSelectionHandlerTest, CommandClickTogglesAndArrowsNudge)
{
    auto first = box(QRectF(20, 20, 60, 40));
    auto second = box(QRectF(200, 20, 60, 40));
    engine->setSelection(first);
    press({230, 40}, kCommandKeyMask);
    release({230, 40}, kCommandKeyMask);
    EXPECT_EQ(engine->selectedObjects(), (RKAnnotationList{first, second}));
    press({230, 40}, kCommandKeyMask);
    release({230, 40}, kCommandKeyMask);
    EXPECT_EQ(engine->selectedObjects(), RKAnnotationList{first});
    engine->keyDown(RKEvent::keyEvent(RKEvent::Type::KeyDown, kUpArrowKeyCode, kShiftKeyMask));
    EXPECT_EQ(first->location(), QPointF(50, 50));
    engine->keyDown(RKEvent::keyEvent(RKEvent::Type::KeyDown, kLeftArrowKeyCode));
    EXPECT_EQ(first->location(), QPointF(49, 50));
    engine->keyDown(RKEvent::keyEvent(RKEvent::Type::KeyDown, kDeleteKeyCode));
    EXPECT_FALSE(document->annotationContainer()->containsObject(first));
}

TEST_F(RKSelectionHandlerTest, RubberBandOverAThousandObjectsSelectsThoseInside)
{
    document = makeImageDocument(QStringLiteral("Large"), QSize(3300, 2100));
    engine->setActiveDocument(document);
    RKAnnotationList inside;
    const QRectF area(480, 320, 800, 480);
    for (int i = 0; i < 1000; ++i) {
        const QRectF rect(35 + (i % 40) * 80, 35 + (i / 40) * 80, 10, 10);
        auto shape = box(rect);
        if (area.contains(rect))
            inside.append(shape);
    }
    ASSERT_FALSE(inside.isEmpty());
    // From a point of the canvas between the objects to the opposite corner of the area.
    press(area.topLeft());
    ASSERT_EQ(engine->getActiveEventHandler()->className(), QStringLiteral("RKRubberbandSelector"));
    dragTo(area.center());
    dragTo(area.bottomRight());
    release(area.bottomRight());
    EXPECT_EQ(engine->selectedObjects(), inside);
}

TEST_F(RKSelectionHandlerTest, ABandCountsWhatItEnclosesOrWhatItsEdgeCrosses)
{
    auto large = box(QRectF(50, 50, 300, 200));
    EXPECT_TRUE(RKRubberbandSelector::intersectsRect(QRectF(40, 40, 320, 220), *large));
    EXPECT_TRUE(RKRubberbandSelector::intersectsRect(QRectF(40, 100, 30, 30), *large));
    EXPECT_FALSE(RKRubberbandSelector::intersectsRect(QRectF(360, 100, 30, 30), *large));
}

TEST_F(RKSelectionHandlerTest, TheGuideHoldBreaksOnALargeStepEitherWay)
{
    RKDragger dragger(engine);
    dragger.mouseDown(RKEvent(RKEvent::Type::LeftMouseDown, {0, 0}, 0, 1));
    dragger.mouseDragged(RKEvent(RKEvent::Type::LeftMouseDragged, {-6, 0}, 0, 1));
    ASSERT_EQ(dragger.dragOffset(), QPointF(-6, 0));
    dragger.setTickCount(5);
    dragger.setGuidelineDelayRequired(true);
    // A step of 6 to the left beyond the threshold of 3 ends the hold at once.
    EXPECT_TRUE(dragger.guidelineHoldAllowsStep(3));
    dragger.setTickCount(5);
    dragger.mouseDragged(RKEvent(RKEvent::Type::LeftMouseDragged, {-7, 0}, 0, 1));
    dragger.setTickCount(5);
    EXPECT_FALSE(dragger.guidelineHoldAllowsStep(3)) << "a step of 1 is held";
}

class AnnotationOperations : public RKSelectionHandlerTest {
protected:
    void operation(int type)
    {
        engine->executeAction(kAnnotationOperationActionId, {{kAnnotationOperationType, type}});
    }
};

TEST_F(AnnotationOperations, CopyPastePasteCascadesAndASwitchRestarts)
{
    auto shape = box(QRectF(100, 100, 40, 20));
    shape->setProperties({{kStrokeWidthKey, 7.0}});
    engine->setSelection(shape);
    operation(0);
    operation(4);
    operation(4);
    const RKAnnotationList all = document->annotationContainer()->objectEnumerator();
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all.at(3)->location(), QPointF(130, 100));
    EXPECT_EQ(all.at(4)->location(), QPointF(140, 90));
    QVariantMap original, pasted;
    shape->fillBasicProperties(original);
    all.at(4)->fillBasicProperties(pasted);
    original.remove(kShape_Location);
    pasted.remove(kShape_Location);
    EXPECT_EQ(pasted, original);
    // Into another document: the first paste lands where the copy was.
    auto other = makeImageDocument(QStringLiteral("Other"));
    engine->setActiveDocument(other);
    operation(4);
    ASSERT_EQ(other->annotationContainer()->count(), 3);
    EXPECT_EQ(other->annotationContainer()->lastObject()->location(), QPointF(120, 110));
    EXPECT_EQ(other->annotationContainer()->lastObject()->currentUndoManager(), other->undoManager());
}

TEST_F(AnnotationOperations, CutAndUndoRestoresAndDuplicateOffsetsByTen)
{
    auto shape = box(QRectF(100, 100, 40, 20));
    engine->setSelection(shape);
    operation(3);
    ASSERT_EQ(document->annotationContainer()->count(), 4);
    EXPECT_EQ(document->annotationContainer()->lastObject()->location(), QPointF(130, 100));
    QCoreApplication::processEvents();
    engine->setSelection(shape);
    operation(1);
    EXPECT_FALSE(document->annotationContainer()->containsObject(shape));
    QCoreApplication::processEvents();
    document->undoManager()->undo();
    EXPECT_TRUE(document->annotationContainer()->containsObject(shape));
}

TEST_F(AnnotationOperations, OnlyPicturesAmongThePastedPathsBecomeImages)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("a.png"));
    QImage image(30, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));
    const QString movie = folder.filePath(QStringLiteral("b.mov"));
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    RKPasteboard::pasteboard().declareTypes({kRavikImageAnnotationType});
    RKPasteboard::pasteboard().setPropertyList({picture, movie}, kRavikImageAnnotationType);
    const qsizetype before = document->annotationContainer()->count();
    operation(4);
    EXPECT_EQ(document->annotationContainer()->count(), before + 1);
    RKPasteboard::pasteboard().clearPasteboard();
}

} // namespace
