/*
 * Runs the engine's actions by their ids and checks the result on the document: alignment,
 * locking, colour, canvas size, flattening, deletion, stacking order and reverting to the
 * original. Most tests place boxes of known size, select them, execute an action and then read
 * back locations, object order or undo state. Where an action registers undo, the event loop runs
 * before the check so that the step is closed. The last tests turn to the cursor controller, which
 * picks a cursor from the selection, the annotations and the tool's cursor that its owner reports.
 */
#include "Engine/Actions/RKAlignmentAction.h"
#include "Engine/Actions/RKAnnotationOperationHandler.h"
#include "Engine/Actions/RKBaseAction.h"
#include "Engine/Actions/RKColorChangeAction.h"
#include "Engine/Actions/RKRevertToOriginalActionHanlder.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEvent.h"
#include "Engine/RKToolListKeys.h"
#include "EngineTestSupport.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh active document; the engine itself is shared and reset before and after.
class RKEngineActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = testEngine();
        resetEngine(engine);
        document = makeImageDocument(QStringLiteral("Doc"));
        engine->setActiveDocument(document);
    }
    void TearDown() override { resetEngine(engine); }

    // Adds a rectangle covering the given rect. A shape's location is its centre, hence
    // rect.center(). The undo manager is set after the moving and sizing, so placing the box is
    // not recorded there.
    std::shared_ptr<RKShapeObject> box(QRectF rect)
    {
        auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
        shape->moveToLocation(rect.center());
        shape->setSize(rect.size());
        shape->setCurrentUndoManager(document->undoManager());
        document->annotationContainer()->addObject(shape);
        return shape;
    }
    // Adds to the current selection without clearing it, so a test that selects repeatedly must
    // clear it in between.
    void selectAll(const RKAnnotationList &objects)
    {
        for (const auto &object : objects)
            engine->addToSelection(object);
    }

    RKEngine *engine = nullptr;
    std::shared_ptr<RKImageDocument> document;
};

TEST_F(RKEngineActionsTest, AlignmentTable)
{
    // Together the boxes span x 10 to 70 and y 10 to 60. Type 0 aligns the upper edges at 60
    // (centre 60 - 10 = 50) and type 1 the lower ones at 10. Types 2 and 3 do the same for left
    // and right. Types 4 and 5 use the middle of the span, 40 and 35. Types 6 and 7 use the middle
    // of the canvas, 200 and 150. Type 9 moves nothing.
    struct Case {
        int type;
        QPointF first;
        QPointF second;
    };
    // Boxes spanning y 10..30 and 40..60 (x 10..30 and 50..70) on a 400 x 300 canvas.
    const Case cases[] = {
        {0, {20, 50}, {60, 50}},   {1, {20, 20}, {60, 20}},   {2, {20, 20}, {20, 50}},
        {3, {60, 20}, {60, 50}},   {4, {40, 20}, {40, 50}},   {5, {20, 35}, {60, 35}},
        {6, {200, 20}, {200, 50}}, {7, {20, 150}, {60, 150}}, {9, {20, 20}, {60, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // The boxes of earlier cases stay in the document, but only selected objects are aligned,
        // so clearing the selection keeps them out.
        engine->setSelection(nullptr);
        auto first = box(QRectF(10, 10, 20, 20));
        auto second = box(QRectF(50, 40, 20, 20));
        selectAll({first, second});
        engine->executeAction(kAlignActionKey, {{kAlignActionType, c.type}});
        EXPECT_EQ(first->location(), c.first);
        EXPECT_EQ(second->location(), c.second);
    }
}

TEST_F(RKEngineActionsTest, AlignmentLeavesLockedAndCanvasOutAndASingleObjectOnlyCentres)
{
    auto first = box(QRectF(10, 10, 20, 20));
    auto locked = box(QRectF(100, 200, 20, 20));
    locked->setLockState(true);
    selectAll({first, locked});
    // The locked box spans y 200 to 220. If it counted, the first box would move up to y = 210;
    // without it a single box is left, and that stays where it is.
    engine->executeAction(kAlignActionKey, {{kAlignActionType, 0}});
    EXPECT_EQ(first->location(), QPointF(20, 20));
    EXPECT_EQ(locked->location(), QPointF(110, 210));
    // Centring on the canvas needs no second object: y becomes 300 / 2 = 150 and x stays.
    engine->executeAction(kAlignActionKey, {{kAlignActionType, 7}});
    EXPECT_EQ(first->location(), QPointF(20, 150));
}

TEST_F(RKEngineActionsTest, LockChangesTheWholeSelectionAndColourSkipsLockedOnes)
{
    auto first = box(QRectF(10, 10, 20, 20));
    auto second = box(QRectF(50, 40, 20, 20));
    selectAll({first, second});
    // Locks every selected box, and the next action unlocks them again. Locked boxes must stay
    // selected, or the unlocking would not reach them.
    engine->executeAction(QStringLiteral("3010"));
    EXPECT_TRUE(first->isLocked());
    EXPECT_TRUE(second->isLocked());
    engine->executeAction(QStringLiteral("3011"));
    EXPECT_FALSE(second->isLocked());
    // Locks only the first box, leaving one box that may take the colour and one that may not.
    first->setLockState(true);
    QColorDialog dialog;
    dialog.setCurrentColor(QColor(0, 0, 255));
    // The dialog travels as a QObject pointer inside the variant, and the action reads the current
    // colour from it.
    engine->executeAction(kColorChangeActionId, {{kColorChange, QVariant::fromValue<QObject *>(&dialog)}});
    EXPECT_EQ(RKColorChangeAction::senderColor(QVariant::fromValue<QObject *>(&dialog)), QColor(0, 0, 255));
    QVariantMap firstStyle, secondStyle;
    first->fillBasicProperties(firstStyle);
    second->fillBasicProperties(secondStyle);
    // The boxes were made alike, so a colour applied to both, or to neither, would leave their
    // styles equal.
    EXPECT_NE(firstStyle, secondStyle);
}

TEST_F(RKEngineActionsTest, ResizeCanvasToFitTakesTheAnnotationsBounds)
{
    // Only the canvas and the base image: the canvas grows to the image; add two boxes past it.
    auto first = box(QRectF(10, 10, 20, 20));
    // This box spans x 500 to 510, past the picture's width of 400, so the canvas has to widen.
    // The first box lies inside the picture and adds nothing to the union.
    auto second = box(QRectF(500, 40, 10, 10));
    engine->executeAction(kResizeCanvasToFitActionId);
    QRectF expected = document->getbaseImage()->boundsWithoutSelection();
    expected = expected.united(first->boundsWithoutSelection()).united(second->boundsWithoutSelection());
    EXPECT_EQ(document->getCanvasRect(), expected);
}

// A handler on top of the stack may take over the flattening. The action must then leave the
// annotations alone but still clean the handler up and announce the end.
TEST_F(RKEngineActionsTest, FlattenLetsAHandlerThatFlattensDoItItself)
{
    class Flattener : public RKBaseEventHandler {
    public:
        using RKBaseEventHandler::RKBaseEventHandler;
        int flattened = 0;
        int cleanups = 0;
        // The result is true at each call, which tells the action that the flattening is done; the
        // counter shows how often it was asked.
        bool flattenImage() override { return ++flattened > 0; }
        void cleanUpDanglingObject() override { ++cleanups; }
    };
    auto handler = std::make_shared<Flattener>(engine);
    engine->getEventManager()->pushEventHandler(handler);
    box(QRectF(10, 10, 20, 20));
    const qsizetype before = document->annotationContainer()->count();
    int ended = 0;
    // The observer writes to a local variable, so it has to be removed before the test returns.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kFlattenActionDidEndNotification, nullptr, [&](const platform::Notification &) { ++ended; });
    engine->executeAction(kFlattenActionId);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(handler->flattened, 1);
    EXPECT_EQ(handler->cleanups, 1);
    EXPECT_EQ(ended, 1);
    // The box is still a separate annotation, so the action did not flatten the document on top of
    // what the handler did.
    EXPECT_EQ(document->annotationContainer()->count(), before);
}

// Removes annotations in three ways and expects one undo to restore the same objects in the same
// order. The first and third box are selected with one between them, so putting them back at the
// end of the list would show up as a wrong order.
TEST_F(RKEngineActionsTest, UndoingADeleteCutOrWipePutsEveryAnnotationBackInItsPlace)
{
    const struct {
        const char *what;
        std::function<void(RKEngine *)> remove;
    } cases[] = {
        {"delete", [](RKEngine *e) { e->deleteSelectedObject(); }},
        {"cut",
         [](RKEngine *e) {
             // Operation type 1 is the cut.
             e->executeAction(kAnnotationOperationActionId, {{kAnnotationOperationType, 1}});
         }},
        {"wipe", [](RKEngine *e) { e->wipeAnnotations(); }},
    };
    for (const auto &c : cases) {
        document = makeImageDocument(QStringLiteral("Doc"));
        engine->setActiveDocument(document);
        const auto a = box(QRectF(10, 10, 20, 20));
        const auto b = box(QRectF(40, 10, 20, 20));
        const auto d = box(QRectF(70, 10, 20, 20));
        // Drops whatever adding the boxes registered, so the single undo below belongs to the
        // removal.
        document->undoManager()->removeAllActions();
        const RKAnnotationList before = document->annotationContainer()->objectEnumerator();
        selectAll({a, d});
        c.remove(engine);
        // Ends the undo step before it is undone.
        QCoreApplication::processEvents();
        ASSERT_FALSE(document->annotationContainer()->containsObject(a)) << c.what;
        document->undoManager()->undo();
        EXPECT_EQ(document->annotationContainer()->objectEnumerator(), before) << c.what;
        // Clears the selection so that the next case does not start with objects of this document.
        engine->removeAllSelections();
    }
}

TEST_F(RKEngineActionsTest, BringingTheTopMostForwardLeavesNoUndoStepAndAMoveUndoesExactly)
{
    const auto a = box(QRectF(10, 10, 20, 20));
    const auto b = box(QRectF(40, 10, 20, 20));
    const auto d = box(QRectF(70, 10, 20, 20));
    document->undoManager()->removeAllActions();
    const RKAnnotationList before = document->annotationContainer()->objectEnumerator();
    // The box added last is the top one, so it has nowhere further forward to go.
    engine->addToSelection(d);
    engine->executeAction(QStringLiteral("3004"));
    QCoreApplication::processEvents();
    // An action that changes nothing must not leave a step that the user would undo without seeing
    // any effect.
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_EQ(document->annotationContainer()->objectEnumerator(), before);
    // Two neighbours sent back together, then undone and redone.
    engine->removeAllSelections();
    selectAll({b, d});
    engine->executeAction(QStringLiteral("3005"));
    QCoreApplication::processEvents();
    const RKAnnotationList moved = document->annotationContainer()->objectEnumerator();
    // Makes sure the order really changed; otherwise the undo and redo checks would pass without
    // proving anything.
    ASSERT_NE(moved, before);
    document->undoManager()->undo();
    EXPECT_EQ(document->annotationContainer()->objectEnumerator(), before);
    // Redo must give the same order as the first run, which for two neighbours means that they
    // keep their places relative to each other.
    document->undoManager()->redo();
    EXPECT_EQ(document->annotationContainer()->objectEnumerator(), moved);
}

TEST_F(RKEngineActionsTest, RevertThatCannotReadTheOriginalChangesNothing)
{
    QTemporaryDir folder;
    // The path of the original picture follows from the document's path, so this must be set
    // before asking for it.
    document->setDocumentPath(folder.filePath(QStringLiteral("Doc.ravik")));
    auto shape = box(QRectF(10, 10, 20, 20));
    auto revert = std::dynamic_pointer_cast<RKRevertToOriginalActionHanlder>(
        engine->getActionHandlerWithId(kRevertOriginalActionId));
    ASSERT_TRUE(revert);
    // There is no original on disk yet, so the command is off.
    EXPECT_FALSE(revert->shouldRevertToOriginalEnabled());
    // The file is there when the menu is built, unreadable when the command runs.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(document->getOriginalImagePath()).path()));
    QFile broken(document->getOriginalImagePath());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // The command is enabled by the file being there; its content is not read until the command
    // runs.
    EXPECT_TRUE(revert->shouldRevertToOriginalEnabled());
    const qsizetype count = document->annotationContainer()->count();
    engine->executeAction(kRevertOriginalActionId);
    // The original has to be read before anything is removed, or a failed read would cost the user
    // the annotations.
    EXPECT_EQ(document->annotationContainer()->count(), count);
    EXPECT_TRUE(document->annotationContainer()->containsObject(shape));

    // A readable original: only the canvas and the new base image remain.
    QImage original(50, 40, QImage::Format_ARGB32_Premultiplied);
    original.fill(Qt::green);
    ASSERT_TRUE(original.save(document->getOriginalImagePath(), "PNG"));
    document->setDocumentSaveState(false);
    // Writes the package to the folder, so that the revert works on a saved document with its
    // pictures on disk.
    document->saveDocument();
    const QString baseName = document->getbaseImage()->imageName();
    // Lists the names of the PNG files in the package at the time of the call. The original and
    // the thumbnail are left out, because they exist beside the base picture in any case.
    const auto packagePictures = [&folder] {
        QStringList found;
        QDirIterator it(folder.path(), {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!file.contains(QStringLiteral("/Original/")) && !file.contains(QStringLiteral("/Thumbnail/")))
                found.append(QFileInfo(file).fileName());
        }
        return found;
    };
    QVariantMap history;
    // Keeps the user info of the latest history notification, which is checked after the revert.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("HistoryUpdatedNotificationKey"), nullptr,
        [&](const platform::Notification &n) { history = n.userInfo; });
    engine->executeAction(kRevertOriginalActionId);
    // The base keeps its name, and no picture is left behind in the package.
    EXPECT_EQ(document->getbaseImage()->imageName(), baseName);
    for (const QString &picture : packagePictures())
        EXPECT_EQ(picture, baseName);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    // What remains is the canvas and the base image; the box is gone.
    EXPECT_EQ(document->annotationContainer()->count(), 2);
    EXPECT_FALSE(document->annotationContainer()->containsObject(shape));
    // The canvas takes the size of the original, 50 x 40, in place of the former 400 x 300.
    EXPECT_EQ(document->getCanvasRect().size(), QSizeF(50, 40));
    EXPECT_EQ(history.value(QStringLiteral("kDocumentUpdateState")), 3);
    // Reverting cannot be undone: it leaves the undo stack empty.
    EXPECT_FALSE(document->undoManager()->canUndo());
}

// Stands in for the editor that owns a cursor controller. Tests set the selection, the annotations
// and the tool's cursor directly, and the view is a real widget, so the cursor set on it can be
// read back.
class CursorOwner : public RKCursorControllerOwner {
public:
    RKAnnotationList selection;
    RKAnnotationList annotations;
    std::optional<QCursor> toolCursor;
    QWidget view;
    QString className() const override { return QStringLiteral("Owner"); }
    RKAnnotationList getSelectedObjects() const override { return selection; }
    void getToolCursor() override {}
    // The getter is const, but the caller needs a widget it can change, hence the cast.
    QWidget *getView() const override { return const_cast<QWidget *>(&view); }
    RKAnnotationList getAnnotations() const override { return annotations; }
    std::optional<QCursor> cursor() const override { return toolCursor; }
};

// Keeps "no cursor chosen" apart from an arrow cursor: an empty input stays empty and is not
// turned into a shape.
std::optional<Qt::CursorShape> shapeOf(const std::optional<QCursor> &cursor)
{
    return cursor ? std::optional<Qt::CursorShape>(cursor->shape()) : std::nullopt;
}

TEST(RKCursorController, EditorRulesTable)
{
    CursorOwner owner;
    RKCursorController controller(&owner);
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->moveToLocation({50, 50});
    shape->setSize({40, 40});
    auto other = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    other->moveToLocation({150, 50});
    other->setSize({40, 40});
    // The shapes cover x 30 to 70 and x 130 to 170, both at y 30 to 70, so (100, 200) lies outside
    // both.
    owner.annotations = {shape, other};
    const RKEvent command(RKEvent::Type::MouseMoved, {50, 50}, kCommandKeyMask, 0);

    controller.setResizeCursorAtPoint({50, 50});
    EXPECT_EQ(shapeOf(controller.currentCursor()), Qt::ArrowCursor) << "nothing selected";

    owner.selection = {shape};
    // The selection is held twice, in the owner's list and in the object's own state, and the test
    // sets both.
    shape->setSelectionState(true);
    controller.setResizeCursorAtPoint({50, 50});
    EXPECT_EQ(shapeOf(controller.currentCursor()), Qt::OpenHandCursor);
    controller.setResizeCursorAtPoint({50, 50}, &command);
    EXPECT_EQ(shapeOf(controller.currentCursor()), Qt::ArrowCursor) << "Command toggles, it does not move";

    owner.selection = {shape, other};
    // The second shape is in the owner's list, though its own selection state was not set; being
    // listed is enough for the open hand.
    controller.setResizeCursorAtPoint({150, 50});
    EXPECT_EQ(shapeOf(controller.currentCursor()), Qt::OpenHandCursor);
    controller.setResizeCursorAtPoint({100, 200});
    EXPECT_EQ(shapeOf(controller.currentCursor()), std::nullopt) << "outside both: the view's default";
    // With no cursor chosen the widget falls back to its default, which Qt reports as an arrow.
    EXPECT_EQ(owner.view.cursor().shape(), Qt::ArrowCursor);
}

TEST(RKCursorController, ToolRulesAndNamedCursors)
{
    CursorOwner owner;
    owner.toolCursor = RKCursorController::crosshairCursor();
    RKCursorController controller(&owner);
    // Configuration 1 switches to the rules for tools: the tool's own cursor on empty space, and
    // an arrow over an annotation, even one that is not selected.
    controller.setCursorConfiguration(1);
    auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
    shape->moveToLocation({50, 50});
    shape->setSize({40, 40});
    owner.annotations = {shape};
    controller.setResizeCursorAtPoint({200, 200});
    ASSERT_TRUE(controller.currentCursor());
    // The hot spot identifies the crosshair, since cursors made from pictures all report the same
    // shape.
    EXPECT_EQ(controller.currentCursor()->hotSpot(), QPoint(8, 31));
    EXPECT_FALSE(controller.currentCursor()->pixmap().isNull());
    controller.setResizeCursorAtPoint({50, 50});
    EXPECT_EQ(shapeOf(controller.currentCursor()), Qt::ArrowCursor);
    EXPECT_EQ(RKCursorController::textCursor().hotSpot(), QPoint(8, 8));
    // The view shows what the controller decided.
    controller.switchToTextCursor();
    // Qt sets this attribute when a widget is given a cursor of its own, so it tells a cursor that
    // was set from an inherited one.
    EXPECT_TRUE(owner.view.testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(owner.view.cursor().hotSpot(), QPoint(8, 8));
}

TEST(RKCursorController, TheEditorWithoutADocumentSetsNoCursor)
{
    RKEngine *engine = testEngine();
    resetEngine(engine);
    RKCursorController *controller = engine->engineCursorController();
    // Without a document the request for a named cursor is dropped and none is stored, whereas
    // setToolCursor() below still falls back to the arrow.
    controller->switchToCrosshairCursor();
    EXPECT_FALSE(controller->currentCursor());
    controller->setToolCursor();
    EXPECT_EQ(shapeOf(controller->currentCursor()), Qt::ArrowCursor);
}

} // namespace
