// The close box of capture areas: the layer engine's close handler takes the area that shows it away.
#include "Capture/RKCaptureShapeObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKLayerEngine.h"
#include "Engine/RKToolListKeys.h"
#include "Engine/RKUndoManager.h"

#include <gtest/gtest.h>

namespace {

// No style is set here, since the close box and its hit test need just the geometry and the closed
// flag.
std::shared_ptr<RKCaptureShapeObject> area(const QRectF &rect)
{
    auto shape = std::make_shared<RKCaptureShapeObject>(nullptr, nullptr);
    shape->appendOutline(platform::BezierPath::bezierPathWithRect(RKDrawableObject::unitRectAtOrigin()));
    shape->initializeShapeWithRect(rect);
    return shape;
}

// The list has one flag per area, in the order in which the areas are added to the layer. With -1
// the container is expected to stay as it was.
struct CloseCase {
    const char *name;
    QList<bool> closed; // which of the three areas show their close box
    int removed;        // the index of the area that goes, or -1
};

// GoogleTest finds this by argument lookup and prints the name when a case fails, instead of the
// raw bytes of the struct.
void PrintTo(const CloseCase &c, std::ostream *out)
{
    *out << c.name;
}

class RKCloseKnobHandlerTest : public ::testing::TestWithParam<CloseCase> {};

// Runs a whole gesture through the layer engine: the action makes the handler active, the press
// changes nothing, the release removes the area and the handler steps down.
TEST_P(RKCloseKnobHandlerTest, APressOnTheCloseBoxRemovesTheFirstAreaShowingItAndUndoBringsItBack)
{
    const CloseCase &c = GetParam();
    RKLayerEngine layers;
    layers.setView(nullptr);
    auto undo = std::make_shared<RKUndoManager>();
    layers.setUndoManager(undo);
    // The handler is made by its registered name, and the cast fails the test early if the
    // registry has no such entry or it is not an event handler.
    auto handler = std::dynamic_pointer_cast<RKEventHandler>(
        RKEngineClassRegistry::createEntry("RKCloseKnobHandler", &layers));
    ASSERT_TRUE(handler);
    layers.setEventHandlers({{kCloseActionId, handler}});

    // The three areas are 30 apart, so the box on one area's corner does not reach its neighbour.
    const RKAnnotationList areas{area(QRectF(10, 10, 80, 60)), area(QRectF(120, 10, 80, 60)),
                                 area(QRectF(230, 10, 80, 60))};
    for (qsizetype i = 0; i < areas.size(); ++i) {
        layers.addObject(areas[i]);
        std::static_pointer_cast<RKCaptureShapeObject>(areas[i])->setIsClosed(c.closed[i]);
    }
    // Adding the areas may leave undo steps behind. With the stack emptied, canUndo below speaks
    // for the removal alone.
    undo->removeAllActions();

    // The owner sees the close box under the press and runs the close handler for the gesture.
    const QPointF press = c.removed >= 0 ? areas[c.removed]->knobPoint(kCloseButtonPartCode) : QPointF(5, 5);
    if (c.removed >= 0) {
        ASSERT_EQ(areas[c.removed]->hitTest(press), kHitCloseButton);
    }
    // This puts the handler registered under kCloseActionId in charge of the mouse events that
    // follow, so it has to come before the press.
    layers.executeActionWithInfo({{kActionID, kCloseActionId}});
    ASSERT_EQ(layers.getActiveEventHandler(), handler);
    layers.mouseDown(RKEvent(RKEvent::Type::LeftMouseDown, press, 0, 1));
    EXPECT_EQ(layers.objectContainer().size(), 3) << "nothing goes before the mouse comes up";
    layers.mouseUp(RKEvent(RKEvent::Type::LeftMouseUp, press, 0, 1));

    RKAnnotationList expected = areas;
    if (c.removed >= 0)
        expected.removeAt(c.removed);
    // The lists are compared in order, so the areas that stay must also keep their stacking.
    EXPECT_EQ(layers.objectContainer(), expected);
    EXPECT_FALSE(layers.getActiveEventHandler()) << "the handler pops itself";

    // A gesture that removes nothing must not leave an empty step on the undo stack.
    EXPECT_EQ(undo->canUndo(), c.removed >= 0);
    if (c.removed >= 0) {
        undo->undo();
        // Undo has to bring back the very same object, not a copy, because the list compares
        // shared pointers.
        EXPECT_TRUE(layers.objectContainer().contains(areas[c.removed]));
        EXPECT_EQ(layers.objectContainer().size(), 3);
    }
}

// The names become part of the test names, where GoogleTest accepts letters and digits only, so a
// new case needs a name without spaces.
INSTANTIATE_TEST_SUITE_P(Areas, RKCloseKnobHandlerTest,
                         ::testing::Values(CloseCase{"NoneShowsACloseBox", {false, false, false}, -1},
                                           CloseCase{"TheMiddleOneShowsIt", {false, true, false}, 1},
                                           CloseCase{
                                               "OnlyTheFirstOfTwoShowingItGoes", {false, true, true}, 1},
                                           CloseCase{"TheBackMostOneShowsIt", {true, false, false}, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
