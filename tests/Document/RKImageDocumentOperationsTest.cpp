/*
 * Checks that the structural edits of an image document (inserting, removing by index, removing
 * the selection, wiping, clearing) change the object list as intended and can be undone. Each test
 * starts from the same seven objects, makes an edit through the document, then compares the
 * container's list, order included, with the list the fixture expects. Undo goes through whichever
 * undo manager the document currently answers with, which depends on the selected action.
 */
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKAnnotationsContainer.h"
#include "Engine/RKUndoManager.h"
#include "ImageDocumentTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace imagetest;

namespace {

class RKImageDocumentOperationsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<RKImageDocument> document;
    // Canvas, base image, then shapes a, b, c, d with d locked, and a pasted picture.
    std::shared_ptr<RKDrawableObject> a, b, c, d, picture;

    void SetUp() override
    {
        document = newDocument(dir.filePath(QStringLiteral("Ops.ravik")), filled(100, 80, Qt::white));
        a = shape(QStringLiteral("a"));
        b = shape(QStringLiteral("b"));
        c = shape(QStringLiteral("c"));
        d = shape(QStringLiteral("d"));
        // Locked before it is added, so each bulk removal meets one object it has to treat
        // differently.
        d->setLockState(true);
        picture = document->getImageObjectFromCIImage(filled(5, 5, Qt::red), QStringLiteral("Pasted"));
        for (const auto &object : {a, b, c, d, picture})
            document->addObject(object);
        // Drops whatever the set-up left on the undo stack, so one undo in a test reverses that
        // test's own edit.
        document->undoManager()->removeAllActions();
    }

    std::shared_ptr<RKDrawableObject> shape(const QString &toolId)
    {
        auto object = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
        object->setToolId(toolId);
        object->setSize(QSizeF(10, 10));
        return object;
    }

    RKAnnotationList objects() const { return document->annotationContainer()->annotations(); }
    // The untouched order: canvas 0, base image 1, a 2, b 3, c 4, d 5, picture 6. The indices in
    // the tests rely on it.
    RKAnnotationList all() const
    {
        return {document->getCanvasObject(), document->getbaseImage(), a, b, c, d, picture};
    }
};

TEST_F(RKImageDocumentOperationsTest, TheEffectsPaletteAnswersTheEffectsUndoManager)
{
    const auto annotations = document->undoManager();
    ASSERT_TRUE(annotations);
    EXPECT_NE(annotations, document->effectsUndoManager());
    document->setSelectedAction(2);
    EXPECT_EQ(document->undoManager(), document->effectsUndoManager());
    document->setSelectedAction(1);
    EXPECT_EQ(document->undoManager(), annotations);
}

TEST_F(RKImageDocumentOperationsTest, InsertingAndRemovingAtAnIndexUndoToTheSamePlace)
{
    auto e = shape(QStringLiteral("e"));
    document->addAnnotation(e, 3);
    EXPECT_EQ(objects().indexOf(e), 3);
    document->undoManager()->undo();
    EXPECT_EQ(objects(), all());

    document->removeAnnotationAtIndex(3); // b
    EXPECT_FALSE(objects().contains(b));
    document->removeAnnotationAtIndex(99); // nothing there: nothing happens
    EXPECT_EQ(objects().size(), 6);
    // A single undo has to bring b back, so the removal at 99 must not have registered a step of
    // its own.
    document->undoManager()->undo();
    EXPECT_EQ(objects(), all());
    document->undoManager()->redo();
    EXPECT_FALSE(objects().contains(b));
}

TEST_F(RKImageDocumentOperationsTest, RemovingTheSelectionKeepsLockedObjectsAndUndoesAsOneStep)
{
    for (const auto &object : {a, c, d})
        document->annotationContainer()->addToSelection(object);
    ASSERT_TRUE(a->selectionState());
    document->removeSelectedObjects();
    // The locked d stays although it was selected; a and c return to their old places with one
    // undo.
    EXPECT_EQ(objects(), RKAnnotationList({all()[0], all()[1], b, d, picture}));
    document->undoManager()->undo();
    EXPECT_EQ(objects(), all());
}

TEST_F(RKImageDocumentOperationsTest, WipingKeepsCanvasPicturesAndLockedObjectsClearingKeepsNothing)
{
    document->wipeAnnotations();
    EXPECT_EQ(objects(), RKAnnotationList({all()[0], all()[1], d, picture}));
    document->undoManager()->undo();
    EXPECT_EQ(objects(), all());

    // Unlike wiping, this takes the canvas, the base image and the locked d too.
    document->clearDocumentFromAnnotations();
    EXPECT_EQ(document->annotationContainer()->count(), 0);
    document->undoManager()->undo();
    EXPECT_EQ(objects(), all());
}

} // namespace
