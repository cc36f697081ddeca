// The marking of areas on a page as the overlay hands the mouse to the capture controller: what a drag
// adds, what a press on a close box takes away, and that every release ends the gesture it began.
#include "Capture/Web/RKWebCaptureController.h"
#include "Capture/Web/RKWebSelectionHandlers.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

struct Drag {
    QPointF from, to;
};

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
    void drag(const Drag &gesture)
    {
        controller.mouseDown(gesture.from, gesture.from, 1);
        controller.mouseDragged((gesture.from + gesture.to) / 2, gesture.from);
        controller.mouseDragged(gesture.to, gesture.to);
        controller.mouseUp(gesture.to, gesture.to);
        // Each gesture is a step of its own, as the event loop turns between a person's gestures.
        QCoreApplication::processEvents();
    }

    RKWebCaptureController controller{nullptr};
    int announced = 0;
};

TEST_F(WebAreas, ADragMarksAnAreaAndAClickOrALineMarksNothing)
{
    const struct {
        Drag gesture;
        bool marks;
    } cases[] = {
        {{{10, 20}, {110, 70}}, true},
        {{{200, 300}, {150, 250}}, true}, // drawn backwards
        {{{5, 5}, {5, 5}}, false},        // a click
        {{{40, 40}, {140, 40}}, false},   // no height
    };
    int expected = 0;
    for (const auto &entry : cases) {
        drag(entry.gesture);
        expected += entry.marks;
        EXPECT_EQ(controller.getNumberOfAreaSelcted(), expected);
        EXPECT_FALSE(controller.getActiveHandler()->isGestureRunning());
        EXPECT_TRUE(controller.getActiveHandler()->pendingRect().isEmpty());
    }
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(controller.selectedObjects().at(1).rect, QRectF(150, 250, 50, 50));
}

// A drag that ends on another area's close box still adds what it drew and ends its gesture; a press on
// a close box takes that area away and draws nothing.
TEST_F(WebAreas, TheCloseBoxTakesItsAreaAwayAndEveryReleaseEndsTheGesture)
{
    drag({{100, 100}, {200, 200}});
    drag({{300, 300}, {100, 100}});
    ASSERT_EQ(controller.getNumberOfAreaSelcted(), 2);
    controller.mouseDown({100, 100}, {100, 100}, 1); // the last area's close box is on top
    controller.mouseDragged({150, 180}, {150, 180});
    controller.mouseUp({150, 180}, {150, 180});
    ASSERT_EQ(controller.getNumberOfAreaSelcted(), 1);
    EXPECT_EQ(controller.selectedObjects().first().rect, QRectF(100, 100, 100, 100));
    EXPECT_FALSE(controller.getActiveHandler()->isGestureRunning());
    // A double click inside the area asks for the capture; one outside does not.
    int asked = 0;
    QObject::connect(&controller, &RKWebCaptureController::captureRequested, [&] { ++asked; });
    controller.mouseDown({150, 150}, {150, 150}, 2);
    controller.mouseUp({150, 150}, {150, 150});
    controller.mouseDown({400, 400}, {400, 400}, 2);
    controller.mouseUp({400, 400}, {400, 400});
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
    const auto rects = [&] {
        QList<QRectF> shown;
        for (const RKWebCaptureArea &area : controller.selectedObjects())
            shown.append(area.rect);
        return shown;
    };
    controller.mouseDown({100, 100}, {100, 100}, 1); // the middle area's close box
    controller.mouseUp({100, 100}, {100, 100});
    QCoreApplication::processEvents();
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

// A press inside an area selects it and a drag moves it; a drag on one of its knobs then resizes it about
// the opposite side, never below the smallest size; each move or resize is one step of Undo.
TEST_F(WebAreas, ASelectedAreaMovesByItsInsideAndResizesByItsKnobs)
{
    const struct {
        Drag gesture;
        QRectF after;
    } cases[] = {
        {{{150, 150}, {170, 130}}, {120, 80, 100, 100}}, // inside: moved
        {{{220, 180}, {260, 230}}, {120, 80, 140, 150}}, // the bottom-right knob
        {{{120, 155}, {90, 10}}, {90, 80, 170, 150}},    // the left edge's knob moves only the left edge
        {{{90, 80}, {400, 400}}, {250, 220, 10, 10}},    // the top-left knob stops at the smallest size
    };
    drag({{100, 100}, {200, 200}});
    ASSERT_EQ(controller.getActiveHandler()->selectedArea(), -1) << "a new area keeps its close box";
    for (const auto &entry : cases) {
        drag(entry.gesture);
        ASSERT_EQ(controller.getNumberOfAreaSelcted(), 1);
        EXPECT_EQ(controller.selectedObjects().first().rect, entry.after);
        EXPECT_EQ(controller.getActiveHandler()->selectedArea(), 0);
    }
    // Undo takes each step back in turn, Redo does it again.
    const auto undo = controller.getActiveUndoManager();
    for (int step = int(std::size(cases)) - 2; step >= 0; --step) {
        undo->undo();
        EXPECT_EQ(controller.selectedObjects().first().rect, cases[step].after) << step;
    }
    // Over a knob of the selected area, the pointer shows the way it resizes.
    const struct {
        QPointF at;
        Qt::CursorShape shape;
    } looks[] = {{{120, 80}, Qt::SizeFDiagCursor}, {{221, 181}, Qt::SizeFDiagCursor},
                 {{220, 80}, Qt::SizeBDiagCursor}, {{170, 80}, Qt::SizeVerCursor},
                 {{119, 130}, Qt::SizeHorCursor},  {{170, 130}, Qt::CrossCursor}};
    for (const auto &look : looks)
        EXPECT_EQ(controller.getActiveHandler()->cursorAt(look.at), look.shape)
            << look.at.x() << "," << look.at.y();
    undo->undo();
    EXPECT_EQ(controller.selectedObjects().first().rect, QRectF(100, 100, 100, 100));
    undo->redo();
    EXPECT_EQ(controller.selectedObjects().first().rect, cases[0].after);
    // A press outside every area ends the selection; the area shows its close box again.
    drag({{500, 500}, {500, 500}});
    EXPECT_EQ(controller.getActiveHandler()->selectedArea(), -1);
}

} // namespace
