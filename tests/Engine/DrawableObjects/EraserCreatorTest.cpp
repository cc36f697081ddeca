/*
 * Checks how erasing is stored and undone, driving the eraser with mouse events. A stroke goes
 * into the base picture's eraser paths and not into a new annotation, so the tests look at the
 * picture, the undo manager and the document's annotated flag together.
 */
#include "Engine/DrawableObjects/CreatorFixture.h"
#include "Engine/DrawableObjects/RKEraserCreator.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKUndoManager.h"

namespace {

class EraserCreatorTest : public CreatorFixture {
protected:
    std::shared_ptr<RKImageObject> base() const { return document->getbaseImage(); }
};

} // namespace

TEST_F(EraserCreatorTest, AStrokeIsOneUndoStepOfThePictureAndMarksTheDocumentAnnotated)
{
    use<RKEraserCreator>({{kStrokeWidthKey, 10}});
    // Cleared first, so a flag that is true at the end can only come from the stroke.
    document->setDocumentIsAnnotated(false);
    send(Type::LeftMouseDown, {20, 20});
    send(Type::LeftMouseDragged, {60, 20});
    send(Type::LeftMouseUp, {100, 20});
    ASSERT_EQ(base()->eraserPaths().size(), 1);
    const platform::BezierPath stroke = base()->eraserPaths().front();
    EXPECT_EQ(stroke.lineWidth(), 10);
    EXPECT_EQ(stroke.elementCount(), 4);
    EXPECT_FALSE(base()->currentEraser());
    EXPECT_TRUE(document->isDocumentAnnotated());
    EXPECT_EQ(added(), 0);

    auto undo = document->undoManager();
    undo->undo();
    EXPECT_TRUE(base()->eraserPaths().isEmpty());
    undo->redo();
    EXPECT_EQ(base()->eraserPaths().size(), 1);
}

TEST_F(EraserCreatorTest, EscapeDuringAStrokeLeavesNothingErasedAndNoStep)
{
    use<RKEraserCreator>({{kStrokeWidthKey, 10}});
    document->setDocumentIsAnnotated(false);
    send(Type::LeftMouseDown, {20, 20});
    send(Type::LeftMouseDragged, {60, 20});
    key(kEscapeKeyCode);
    // The button is still released after Escape, and that late event must not finish the cancelled
    // stroke or register an undo step.
    send(Type::LeftMouseUp, {100, 20});
    EXPECT_TRUE(base()->eraserPaths().isEmpty());
    EXPECT_FALSE(base()->currentEraser());
    EXPECT_FALSE(document->undoManager()->canUndo());
    // No picture took a stroke, so nothing was annotated.
    EXPECT_FALSE(document->isDocumentAnnotated());
}
