// The marking of areas on a page as the overlay hands the mouse and the keys to the capture controller:
// what a drag adds and selects, what a close box takes away, how a selected area is moved, resized,
// nudged and deleted, and that every release takes off the stack what its press pushed.
#include "Capture/Web/RKWebCaptureController.h"
#include "Capture/RKCaptureShapeObject.h"
#include "Capture/Web/RKWebCaptureCursorBehavior.h"
#include "Capture/Web/RKWebCapturePropertyHandler.h"
#include "Capture/Web/RKWebSelectionHandlers.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Drag {
    QPointF from, to;
};

using Type = RKEvent::Type;

class WebAreas : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::NotificationCenter::defaultCenter().addObserver(
            RKAreaSelectionCountModified, &controller,
            [this](const platform::Notification &) { ++announced; }, this);
        controller.handleSelectionCapture();
    }
    void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserver(this); }

    void press(QPointF at, uint64_t flags = 0, int clicks = 1)
    {
        controller.mouseDown(RKEvent(Type::LeftMouseDown, at, flags, clicks));
    }
    void dragTo(QPointF at, uint64_t flags = 0)
    {
        controller.mouseDragged(RKEvent(Type::LeftMouseDragged, at, flags, 1));
    }
    void release(QPointF at, uint64_t flags = 0)
    {
        controller.mouseUp(RKEvent(Type::LeftMouseUp, at, flags, 1));
        // Each gesture is a step of its own, as the event loop turns between a person's gestures.
        QCoreApplication::processEvents();
    }
    void drag(const Drag &gesture, uint64_t flags = 0)
    {
        press(gesture.from, flags);
        dragTo((gesture.from + gesture.to) / 2, flags);
        dragTo(gesture.to, flags);
        release(gesture.to, flags);
    }
    void key(uint16_t code, uint64_t flags = 0)
    {
        controller.keyDown(RKEvent::keyEvent(Type::KeyDown, code, flags));
        controller.keyUp(RKEvent::keyEvent(Type::KeyUp, code, flags));
        QCoreApplication::processEvents();
    }

    QList<QRectF> rects() const
    {
        QList<QRectF> shown;
        for (const auto &area : controller.selectedObjects())
            shown.append(area->transformedPath().bounds());
        return shown;
    }
    RKCommonWebSelectionHandler *handler() const { return controller.getActiveHandler(); }
    // The areas selected, by their index in the area list.
    QList<int> selected() const
    {
        QList<int> indexes;
        for (const auto &area : handler()->selection())
            indexes.append(controller.indexOfObject(area));
        return indexes;
    }

    RKWebCaptureController controller{nullptr};
    int announced = 0;
};

TEST_F(WebAreas, ADragMarksTheSelectedAreaAndAClickOrALineMarksNothing)
{
    const struct {
        Drag gesture;
        bool marks;
    } cases[] = {
        {{{10, 20}, {110, 70}}, true},
        {{{200, 300}, {150, 250}}, true}, // drawn backwards
        {{{5, 5}, {5, 5}}, false},        // a click
        {{{400, 40}, {500, 40}}, false},  // no height
    };
    int expected = 0;
    for (const auto &entry : cases) {
        drag(entry.gesture);
        expected += entry.marks;
        EXPECT_EQ(controller.getNumberOfAreaSelcted(), expected);
        EXPECT_EQ(handler()->gestureStack()->count(), 0) << "the release left its handlers on the stack";
    }
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(rects().at(1), QRectF(150, 250, 50, 50));
    // A press outside every area deselected the last one drawn, and a click marked nothing: every area
    // shows its close box.
    EXPECT_TRUE(selected().isEmpty());
    for (const auto &area : controller.selectedObjects())
        EXPECT_TRUE(area->isClosed());
}

// The area drawn last is the selected one, with its knobs and no close box; the others show their close
// box at their top-left corner.
TEST_F(WebAreas, ANewAreaIsSelectedAndEveryOtherAreaShowsItsCloseBox)
{
    drag({{100, 100}, {200, 200}});
    EXPECT_EQ(selected(), QList<int>{0});
    EXPECT_FALSE(controller.selectedObjects().at(0)->isClosed());
    drag({{300, 300}, {400, 350}});
    EXPECT_EQ(selected(), QList<int>{1});
    EXPECT_TRUE(controller.selectedObjects().at(0)->isClosed());
    EXPECT_FALSE(controller.selectedObjects().at(1)->isClosed());
    EXPECT_TRUE(controller.selectedObjects().at(1)->selectionState());
    // The close box's centre is the area's top-left corner in the page's coordinates.
    EXPECT_EQ(controller.selectedObjects().at(0)->knobPoint(kCloseButtonPartCode), QPointF(100, 100));
    // A press on the first area's inside selects it instead.
    drag({{150, 150}, {150, 150}});
    EXPECT_EQ(selected(), QList<int>{0});
    EXPECT_TRUE(controller.selectedObjects().at(1)->isClosed());
}

// A close box takes its area away when the press and the release are both on it; a press on it released
// elsewhere takes nothing.
TEST_F(WebAreas, TheCloseBoxTakesItsAreaAwayOnlyWhenReleasedOnIt)
{
    drag({{100, 100}, {200, 200}});
    drag({{300, 300}, {400, 400}});
    ASSERT_EQ(controller.getNumberOfAreaSelcted(), 2);
    const struct {
        QPointF pressAt, releaseAt;
        int areasAfter;
    } cases[] = {
        {{92, 92}, {300, 250}, 2}, // released away from the box
        {{92, 92}, {106, 106}, 1}, // the part of the box that lies outside the area, released on it
    };
    for (const auto &entry : cases) {
        press(entry.pressAt);
        dragTo(entry.releaseAt);
        release(entry.releaseAt);
        EXPECT_EQ(controller.getNumberOfAreaSelcted(), entry.areasAfter);
        EXPECT_EQ(handler()->gestureStack()->count(), 0);
    }
    EXPECT_EQ(rects(), QList<QRectF>{QRectF(300, 300, 100, 100)});
    // A double click inside the area asks for the capture; one outside does not.
    int asked = 0;
    QObject::connect(&controller, &RKWebCaptureController::captureRequested, [&] { ++asked; });
    press({350, 350});
    release({350, 350});
    press({350, 350}, 0, 2);
    release({350, 350});
    press({600, 600});
    release({600, 600});
    press({600, 600}, 0, 2);
    release({600, 600});
    EXPECT_EQ(asked, 1);
    // Ending the session empties it without announcing it.
    const int before = announced;
    controller.cleanupCaptureSession();
    EXPECT_EQ(controller.getNumberOfAreaSelcted(), 0);
    EXPECT_EQ(announced, before);
    EXPECT_EQ(controller.getActiveHandler(), nullptr);
}

} // namespace

namespace {

// Undo takes back the last area marked, and puts an area closed back where it was; redo does it again.
TEST_F(WebAreas, UndoAndRedoFollowTheAreasMarkedAndClosed)
{
    drag({{10, 10}, {60, 60}});
    drag({{100, 100}, {150, 150}});
    drag({{200, 200}, {250, 250}});
    const auto undo = controller.getActiveUndoManager();
    ASSERT_TRUE(undo);
    press({100, 100}); // the middle area's close box
    release({100, 100});
    ASSERT_EQ(rects(), (QList<QRectF>{{10, 10, 50, 50}, {200, 200, 50, 50}}));
    undo->undo();
    EXPECT_EQ(rects(), (QList<QRectF>{{10, 10, 50, 50}, {100, 100, 50, 50}, {200, 200, 50, 50}}));
    undo->redo();
    EXPECT_EQ(rects().size(), 2);
    undo->undo();
    undo->undo(); // the last one drawn
    EXPECT_EQ(rects(), (QList<QRectF>{{10, 10, 50, 50}, {100, 100, 50, 50}}));
    undo->redo();
    EXPECT_EQ(rects().size(), 3);
    controller.cleanupCaptureSession();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(undo->canRedo());
}

} // namespace

namespace {

// A press inside the selected area and a drag moves it; a drag on one of its knobs resizes it about the
// opposite side, with Shift in its own proportions; each move or resize is one step of Undo.
TEST_F(WebAreas, ASelectedAreaMovesByItsInsideAndResizesByItsKnobs)
{
    const struct {
        Drag gesture;
        uint64_t flags;
        QRectF after;
    } cases[] = {
        {{{150, 150}, {170, 130}}, 0, {120, 80, 100, 100}},            // inside: moved
        {{{220, 180}, {260, 230}}, 0, {120, 80, 140, 150}},            // the bottom-right knob
        {{{120, 155}, {90, 10}}, 0, {90, 80, 170, 150}},               // the left edge's knob
        {{{260, 230}, {294, 300}}, kShiftKeyMask, {90, 80, 225, 199}}, // Shift keeps 170 by 150
    };
    drag({{100, 100}, {200, 200}});
    for (const auto &entry : cases) {
        drag(entry.gesture, entry.flags);
        ASSERT_EQ(controller.getNumberOfAreaSelcted(), 1);
        const QRectF now = rects().first();
        EXPECT_NEAR(now.x(), entry.after.x(), 1.0);
        EXPECT_NEAR(now.y(), entry.after.y(), 1.0);
        EXPECT_NEAR(now.width(), entry.after.width(), 1.0);
        EXPECT_NEAR(now.height(), entry.after.height(), 1.0);
        EXPECT_EQ(selected(), QList<int>{0});
        EXPECT_EQ(handler()->gestureStack()->count(), 0);
    }
    // Undo takes each step back in turn, Redo does it again.
    const auto undo = controller.getActiveUndoManager();
    for (int step = int(std::size(cases)) - 2; step >= 0; --step) {
        undo->undo();
        EXPECT_EQ(rects().first(), cases[step].after) << step;
    }
    undo->undo();
    EXPECT_EQ(rects().first(), QRectF(100, 100, 100, 100));
    undo->redo();
    EXPECT_EQ(rects().first(), cases[0].after);
}

// The arrow keys nudge the selected area the way they point on the screen, by one point or by ten with
// Shift; Delete takes it away and Undo brings it back; without a selection the keys do nothing.
TEST_F(WebAreas, TheKeysNudgeAndDeleteTheSelectedArea)
{
    drag({{100, 100}, {200, 200}});
    const struct {
        uint16_t key;
        uint64_t flags;
        QPointF topLeft;
    } cases[] = {
        {kUpArrowKeyCode, 0, {100, 99}},   {kUpArrowKeyCode, kShiftKeyMask, {100, 89}},
        {kDownArrowKeyCode, 0, {100, 90}}, {kLeftArrowKeyCode, kShiftKeyMask, {90, 90}},
        {kRightArrowKeyCode, 0, {91, 90}},
    };
    for (const auto &entry : cases) {
        key(entry.key, entry.flags);
        EXPECT_EQ(rects().first().topLeft(), entry.topLeft) << entry.key << " " << entry.flags;
        EXPECT_EQ(rects().first().size(), QSizeF(100, 100));
        EXPECT_EQ(handler()->gestureStack()->count(), 0);
    }
    const auto undo = controller.getActiveUndoManager();
    undo->undo();
    EXPECT_EQ(rects().first().topLeft(), QPointF(90, 90));
    key(kDeleteKeyCode);
    EXPECT_TRUE(rects().isEmpty());
    EXPECT_EQ(announced, 2);
    undo->undo();
    EXPECT_EQ(rects(), QList<QRectF>{QRectF(90, 90, 100, 100)});
    // Back, the area is not selected: the keys leave it where it is.
    for (const uint16_t code : {kUpArrowKeyCode, kDeleteKeyCode, kForwardDeleteKeyCode})
        key(code);
    EXPECT_EQ(rects(), QList<QRectF>{QRectF(90, 90, 100, 100)});
    // Selected again, Forward Delete takes it away too.
    drag({{120, 120}, {120, 120}});
    key(kForwardDeleteKeyCode);
    EXPECT_TRUE(rects().isEmpty());
}

// A double click on an area confirms the capture during its press, with the handlers of a move on the
// stack: the end of the session takes them off. A new session starts from an empty stack.
TEST_F(WebAreas, NothingOfAGestureStaysOnTheStackWhenTheSessionEnds)
{
    drag({{100, 100}, {200, 200}});
    int asked = 0;
    QObject::connect(&controller, &RKWebCaptureController::captureRequested, [&] { ++asked; });
    press({150, 150});
    release({150, 150});
    press({150, 150}, 0, 2);
    EXPECT_EQ(asked, 1);
    EXPECT_GT(handler()->gestureStack()->count(), 0) << "a press on an area uses the stack";
    handler()->cleanup();
    EXPECT_EQ(handler()->gestureStack()->count(), 0);
    controller.cleanupCaptureSession();
    EXPECT_EQ(controller.getActiveHandler(), nullptr);

    controller.handleSelectionCapture();
    EXPECT_EQ(handler()->gestureStack()->count(), 0);
    press({300, 300});
    dragTo({320, 330});
    EXPECT_EQ(handler()->gestureStack()->count(), 1);
    ASSERT_TRUE(handler()->pendingObject());
    EXPECT_EQ(handler()->pendingObject()->size(), QSizeF(20, 30));
    release({320, 330});
    EXPECT_EQ(handler()->gestureStack()->count(), 0);
    EXPECT_EQ(rects(), QList<QRectF>{QRectF(300, 300, 20, 30)});
}

// The style web capture areas are made with, and where their close box answers.
TEST(WebCaptureShapes, AreasClearTheDimmingInThePagesFlippedCoordinatesWithTheCloseBoxAtTheirTopLeft)
{
    RKWebCapturePropertyHandler properties;
    const QVariantMap style = properties.propertiesDict();
    const struct {
        QString key;
        QVariant value;
    } expected[] = {
        {kShapeTypeKey, 0}, {kStrokeKey, 0},        {kStrokeWidthKey, 1.0f}, {kStyleKey, 1},
        {kFillStyleKey, 2}, {kFillComposite, true}, {kIsFlipped, true},
    };
    for (const auto &entry : expected)
        EXPECT_EQ(style.value(entry.key), entry.value) << entry.key.toStdString();
    EXPECT_EQ(properties.propertiesView(), nullptr);
    EXPECT_TRUE(properties.shadowPropDictionary().isEmpty());

    RKCaptureShapeObject shape(nullptr, nullptr);
    shape.appendOutline(*RKShapeKinds::outlineForShapeType(0, RKDrawableObject::unitRectAtOrigin()));
    shape.initializeShapeWithRect(RKDrawableObject::unitRectAtOrigin());
    shape.setProperties(style);
    shape.moveToLocation({150, 130});
    shape.setSize({100, 60});
    shape.setIsClosed(true);
    const struct {
        QPointF at;
        int32_t code;
    } hits[] = {
        {{100, 100}, kHitCloseButton}, // the corner
        {{90, 90}, kHitCloseButton},   // the part of the box outside the area
        {{111, 111}, kHitCloseButton}, // the part inside it
        {{150, 130}, kHitBody},        {{150, 170}, 0},
    };
    for (const auto &hit : hits)
        EXPECT_EQ(shape.hitTest(hit.at), hit.code) << hit.at.x() << "," << hit.at.y();
    shape.setIsClosed(false);
    EXPECT_NE(shape.hitTest({100, 100}), kHitCloseButton);
    EXPECT_EQ(shape.closeButtonSize(), QSizeF(0, 0));
}

} // namespace

namespace {

// Each capture mode has its own pointer: a pick for page elements, a cross-hair for marked areas, none
// for the others; the end of the session gives the arrow back.
TEST(WebCaptureCursor, EachModeHasItsToolCursorAndTheEndOfTheSessionTheArrow)
{
    const struct {
        int mode;
        QString image;
        QPoint hotSpot;
    } modes[] = {
        {RKWebCaptureController::kDOMMode, QStringLiteral("Capture_cursor"), {15, 10}},
        {RKWebCaptureController::kSelectionMode, QStringLiteral("CH"), {8, 31}},
    };
    for (const auto &entry : modes) {
        const std::optional<QCursor> cursor = RKWebCaptureCursorBehavior::cursorForMode(entry.mode);
        ASSERT_TRUE(cursor.has_value()) << entry.mode;
        EXPECT_EQ(cursor->hotSpot(), entry.hotSpot) << entry.mode;
        EXPECT_EQ(cursor->pixmap().cacheKey(),
                  RKCursorController::cursorWithImageNamed(entry.image, entry.hotSpot, Qt::ArrowCursor)
                      .pixmap()
                      .cacheKey());
    }
    for (const int mode : {int(RKWebCaptureController::kNoMode), int(RKWebCaptureController::kWebPageMode)})
        EXPECT_FALSE(RKWebCaptureCursorBehavior::cursorForMode(mode).has_value()) << mode;

    RKWebCaptureController controller(nullptr);
    QWidget overlay;
    controller.setTargetView(&overlay);
    controller.handleSelectionCapture();
    ASSERT_TRUE(controller.cursorManager());
    EXPECT_EQ(controller.cursorManager()->currentCursor()->hotSpot(), QPoint(8, 31));
    RKCursorController *cursors = controller.cursorManager();
    controller.getActiveHandler()->cleanup();
    EXPECT_EQ(cursors->currentCursor()->shape(), Qt::ArrowCursor);
}

} // namespace

namespace {

// A page element becomes an area of its own rectangle and information, once: an element already marked,
// or no element at all, gives none.
TEST(WebElements, AnElementIsMarkedOnceWithItsRectangleAndItsInformation)
{
    RKWebCaptureController controller(nullptr);
    controller.handleDOMObjectCapture();
    auto *handler = dynamic_cast<RKDOMSelectionHandler *>(controller.getActiveHandler());
    ASSERT_NE(handler, nullptr);
    const QVariantMap info{{QStringLiteral("CaptureTitle"), QStringLiteral("Magenta box")}};
    const struct {
        QRectF element;
        bool marks;
    } cases[] = {
        {{100, 100, 200, 150}, true}, {{100, 100, 200, 150}, false}, // the same element again
        {{0, 0, 0, 0}, false},                                       // no element under the pointer
        {{100, 100, 200, 0}, false},                                 // an element without height
        {{110, 110, 50, 40}, true},                                  // an element inside the first
    };
    for (const auto &entry : cases) {
        const auto shape = handler->getShapeObjectForDOMObjectAtLocation(entry.element, info);
        EXPECT_EQ(shape != nullptr, entry.marks) << entry.element.x() << "," << entry.element.width();
        if (!shape)
            continue;
        EXPECT_EQ(shape->transformedPath().bounds(), entry.element);
        EXPECT_EQ(shape->getInfo(), info);
        EXPECT_TRUE(shape->isFlipped());
        handler->addObjectUndoably(shape);
        shape->setIsClosed(true);
        // Each click is a step of its own.
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(controller.getNumberOfAreaSelcted(), 2);
    // Element areas keep their close box; Undo takes the last one back.
    for (const auto &area : controller.selectedObjects())
        EXPECT_TRUE(area->isClosed());
    controller.getActiveUndoManager()->undo();
    EXPECT_EQ(controller.getNumberOfAreaSelcted(), 1);
}

} // namespace
