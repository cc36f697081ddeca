/*
 * Drives the area selection tool with mouse and key events sent through the engine, so each event
 * takes the same route through the event stack as a user's. A first drag draws an area that lives
 * in the tool's own layer engine, outside the document. What follows decides its fate: a drag
 * inside it lifts a copy of the picture into the document, Delete masks the picture, a duplicate
 * adds an offset copy, and Escape or resigning drops the area. The tests follow this through the
 * tool's mode, the layer's objects, the document's annotation count and its undo manager.
 */
#include "Engine/RKAreaSelectionCreator.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/EngineTestSupport.h"
#include "Engine/RKEvent.h"
#include "Engine/RKLayerEngine.h"
#include "Engine/RKPasteboard.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using Type = RKEvent::Type;
using Mode = RKAreaSelectionCreator::Mode;

// Each test starts with the tool already pushed and begun on a fresh picture of 400 x 300, with
// the rectangle as the chosen shape.
class RKAreaSelectionCreatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = testEngine();
        resetEngine(engine);
        library = std::make_unique<FakeLibrary>();
        document = makeImageDocument(QStringLiteral("Marquee"));
        engine->setActiveDocument(document);
        // Empties the undo stack so that an undo in a test can only reach edits made after this
        // point.
        document->undoManager()->removeAllActions();
        // The document is not empty at the start, so the tests compare against this count and not
        // against zero.
        startCount = document->annotationContainer()->count();
        panel.values = {{kShapeTypeKey, kShapeRectangle}};
        creator = std::make_shared<RKAreaSelectionCreator>(engine);
        creator->setPropertiesHandler(&panel);
        engine->getEventManager()->pushEventHandler(creator);
        creator->beginEventHandler();
    }
    // The tool resigns first, while the engine still has the document that the tool worked on; the
    // library goes last.
    void TearDown() override
    {
        creator->resignEventHandler();
        resetEngine(engine);
        library.reset();
    }

    // Any type other than a left press or drag is sent as a mouse up. The event loop runs after
    // each event, so work queued by one event is finished before the next arrives.
    void send(Type type, QPointF point, int clicks = 1)
    {
        const RKEvent event(type, point, 0, clicks);
        if (type == Type::LeftMouseDown)
            engine->mouseDown(event);
        else if (type == Type::LeftMouseDragged)
            engine->mouseDragged(event);
        else
            engine->mouseUp(event);
        QCoreApplication::processEvents();
    }
    // Sends two drag events, at the midpoint and at the end. Tests that lift a part depend on
    // this: the first drag creates the part and only the second one moves it.
    void drag(QPointF from, QPointF to)
    {
        send(Type::LeftMouseDown, from);
        send(Type::LeftMouseDragged, (from + to) / 2);
        send(Type::LeftMouseDragged, to);
        send(Type::LeftMouseUp, to);
    }
    void key(uint16_t code)
    {
        engine->keyDown(RKEvent::keyEvent(Type::KeyDown, code));
        QCoreApplication::processEvents();
    }
    qsizetype added() const { return document->annotationContainer()->count() - startCount; }
    // The areas come from the tool's layer engine, a different container from the one that added()
    // counts.
    RKAnnotationList areas() const { return creator->layerEngine()->objectContainer(); }

    RKEngine *engine = nullptr;
    std::unique_ptr<FakeLibrary> library;
    std::shared_ptr<RKImageDocument> document;
    qsizetype startCount = 0;
    TestPanel panel;
    std::shared_ptr<RKAreaSelectionCreator> creator;
};

TEST_F(RKAreaSelectionCreatorTest, OneAreaAtATimeAndNoneInTheDocument)
{
    EXPECT_EQ(creator->activeMode(), Mode::kAreaMode);
    drag({50, 50}, {150, 130});
    ASSERT_EQ(areas().size(), 1);
    // The corners of the drag are the corners of the area: from (50, 50) to (150, 130) gives 100 x
    // 80.
    EXPECT_EQ(areas().first()->transformedPath().bounds(), QRectF(50, 50, 100, 80));
    EXPECT_EQ(added(), 0);
    EXPECT_EQ(creator->layerEngine()->getActiveEventHandler()->className(),
              QStringLiteral("RKBaseSelectionHandler"));
    EXPECT_TRUE(creator->shouldCopyEnabled());

    // A press beside the area drops it and starts the next one there.
    drag({200, 200}, {260, 240});
    ASSERT_EQ(areas().size(), 1);
    EXPECT_EQ(areas().first()->transformedPath().bounds(), QRectF(200, 200, 60, 40));

    // Escape with a finished area removes it and the drawing starts again.
    key(kEscapeKeyCode);
    EXPECT_TRUE(areas().isEmpty());
    EXPECT_EQ(creator->activeMode(), Mode::kAreaMode);
    EXPECT_FALSE(creator->shouldDeleteEnabled());
}

TEST_F(RKAreaSelectionCreatorTest, DraggingInsideLiftsACopyAndEscapeTakesItBack)
{
    drag({50, 50}, {150, 130});
    // The point lies inside the area, so the press alone changes the mode. The copy is made only
    // when the first drag event follows.
    send(Type::LeftMouseDown, {100, 90});
    EXPECT_EQ(creator->activeMode(), Mode::kMovingMode);
    send(Type::LeftMouseDragged, {110, 95});
    ASSERT_EQ(added(), 1);
    const auto part = std::dynamic_pointer_cast<RKImageObject>(document->annotationContainer()->lastObject());
    ASSERT_TRUE(part);
    // Lifting uses up the area: the part in the document takes its place.
    EXPECT_TRUE(areas().isEmpty());
    send(Type::LeftMouseDragged, {130, 100});
    EXPECT_EQ(part->size(), QSizeF(100, 80));
    // The first drag lifts the part where the area was; the drags after it move it.
    EXPECT_EQ(part->location(), QPointF(100 + 20, 90 + 5));
    EXPECT_EQ(engine->selectedObjects(), RKAnnotationList{part});

    // The button is still down here, so Escape cancels a drag in progress. The lifted part goes,
    // and no redo step may bring it back.
    key(kEscapeKeyCode);
    EXPECT_EQ(added(), 0);
    EXPECT_FALSE(document->undoManager()->canRedo());
}

TEST_F(RKAreaSelectionCreatorTest, ADroppedPartStaysAndTheToolSelectsIt)
{
    drag({50, 50}, {150, 130});
    drag({100, 90}, {160, 60});
    ASSERT_EQ(added(), 1);
    const auto part = document->annotationContainer()->lastObject();
    // The midpoint (130, 75) lifts the part at the area's centre (100, 90). The drag on to (160,
    // 60) moves it by (30, -15), which gives (130, 75).
    EXPECT_EQ(part->location(), QPointF(100 + 30, 90 - 15));
    EXPECT_EQ(creator->activeMode(), Mode::kImageSelectionMode);
    EXPECT_FALSE(std::dynamic_pointer_cast<RKImageObject>(part)->isAreaSelectionObject());
    // Lift and move together are one undo step, so a single undo removes the part.
    document->undoManager()->undo();
    EXPECT_EQ(added(), 0);
}

TEST_F(RKAreaSelectionCreatorTest, DeleteMasksTheAreaOutOfThePicture)
{
    drag({50, 50}, {150, 130});
    const auto base = document->getbaseImage();
    ASSERT_TRUE(base);
    // Renders the whole picture, so the later comparisons notice a change in any pixel.
    const QImage before = base->transformedImage().render(QRect(0, 0, 400, 300));
    key(kDeleteKeyCode);
    EXPECT_EQ(creator->activeMode(), Mode::kImageSelectionMode);
    EXPECT_TRUE(areas().isEmpty());
    const QImage after = base->transformedImage().render(QRect(0, 0, 400, 300));
    EXPECT_NE(before, after);
    // Undo brings the picture back.
    document->undoManager()->undo();
    EXPECT_EQ(base->transformedImage().render(QRect(0, 0, 400, 300)), before);

    // The next press on empty space starts a new area.
    drag({250, 200}, {300, 250});
    EXPECT_EQ(creator->activeMode(), Mode::kAreaMode);
    EXPECT_EQ(areas().size(), 1);
}

// Runs the same drag and Delete for two shapes. The centre must change for both, while the corners
// of the bounding rectangle tell the shapes apart.
TEST_F(RKAreaSelectionCreatorTest, TheAreaHasTheChosenShapeAndDeleteMasksThatShape)
{
    const struct {
        int32_t shape;
        bool cornersGo;
    } cases[] = {{kShapeRectangle, true}, {kShapeEllipse, false}};
    for (const auto &c : cases) {
        // Each case gets its own picture, so the mask of the case before it cannot show up in the
        // comparison.
        document = makeImageDocument(QStringLiteral("Marquee"));
        engine->setActiveDocument(document);
        panel.values = {{kShapeTypeKey, c.shape}};
        // Ends and begins the tool again so that it starts on the new document with the shape now
        // in the panel.
        creator->resignEventHandler();
        creator->beginEventHandler();
        drag({50, 50}, {150, 130});
        ASSERT_EQ(areas().size(), 1);
        const auto shape = std::dynamic_pointer_cast<RKShapeObject>(areas().first());
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->shapeType(), c.shape);
        const auto base = document->getbaseImage();
        ASSERT_TRUE(base);
        const QImage before = base->transformedImage().render(QRect(0, 0, 400, 300));
        key(kDeleteKeyCode);
        const QImage after = base->transformedImage().render(QRect(0, 0, 400, 300));
        // The rendered picture has y down: the area covers rows 170 to 250.
        EXPECT_NE(after.pixel(QPoint(100, 210)), before.pixel(QPoint(100, 210))) << c.shape;
        // The points lie 3 pixels inside the corners of the bounding rectangle. For the ellipse
        // around (100, 210) with half axes 50 and 40, (53, 173) gives (47/50)² + (37/40)², about
        // 1.74. That is more than 1, so the point is outside and must keep its colour.
        for (const QPoint corner : {QPoint(53, 173), QPoint(147, 173), QPoint(53, 247), QPoint(147, 247)})
            EXPECT_EQ(after.pixel(corner) != before.pixel(corner), c.cornersGo)
                << c.shape << " at " << corner.x() << "," << corner.y();
        creator->resignEventHandler();
        creator->beginEventHandler();
    }
}

TEST_F(RKAreaSelectionCreatorTest, AnAreaThatOnlyTouchesThePicturesEdgeLiftsNothing)
{
    // The picture is 400 x 300: this area begins at its right edge.
    drag({400, 50}, {460, 120});
    ASSERT_EQ(areas().size(), 1);
    // The area shares only the line x = 400 with the picture, so there are no pixels to lift and
    // the result is null.
    EXPECT_FALSE(creator->imageObjectFromSelectedPath());
    // A drag inside the area would normally lift a part. With nothing to lift, the tool stays in
    // area mode and keeps the area.
    drag({430, 80}, {440, 90});
    EXPECT_EQ(added(), 0);
    EXPECT_EQ(creator->activeMode(), Mode::kAreaMode);
    EXPECT_EQ(areas().size(), 1);

    // Partly outside: only the part inside, rounded outwards to whole pixels, then cut to the picture.
    drag({350.5, 250}, {420, 320});
    const auto part = creator->imageObjectFromSelectedPath();
    ASSERT_TRUE(part);
    // The width runs from 350 to the picture's edge at 400 and the height from 250 to 300, so both
    // are 50.
    EXPECT_EQ(part->size(), QSizeF(50, 50));
}

TEST_F(RKAreaSelectionCreatorTest, DuplicateAddsAMovedCopyAndResignLeavesNoUndoOfTheArea)
{
    drag({50, 50}, {150, 130});
    creator->duplicateSelectedItems();
    ASSERT_EQ(added(), 1);
    const auto copy = document->annotationContainer()->lastObject();
    // The area's centre is (100, 90), so the copy is offset by (10, -10) from where it was taken.
    EXPECT_EQ(copy->location(), QPointF(110, 80));
    EXPECT_EQ(engine->selectedObjects(), RKAnnotationList{copy});
    EXPECT_EQ(creator->activeMode(), Mode::kImageSelectionMode);

    // Clears the undo step of the duplicate, so that canUndo below answers for the second area
    // alone.
    document->undoManager()->removeAllActions();
    drag({250, 200}, {300, 250});
    ASSERT_EQ(areas().size(), 1);
    // Resigning with an unused area drops it: the document keeps just the earlier copy, and
    // drawing the area leaves nothing to undo.
    creator->resignEventHandler();
    EXPECT_EQ(creator->activeMode(), Mode::kIdleMode);
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_EQ(added(), 1);
}

} // namespace
