/*
 * Checks the small panel that shows an area's size next to the pointer during a drag. The first
 * test covers placement, a static calculation from panel size, pointer and display. The second
 * sends mouse events to the behavior, which asks its data source for the pending object or the
 * selection and writes the size into the panel's field. A press has to come before a drag for the
 * panel to show, and either the release or cleanup hides it.
 */
#include "Capture/RKCoordinatePanelBehavior.h"
#include "Capture/RKCoordinatePanel.h"
#include "Engine/DrawableObjects/RKBlur.h"
#include "Engine/RKEvent.h"
#include "Engine/RKObjectCreatorDataSource.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A data source with an object being drawn, a selection, or neither.
class Source : public RKObjectCreatorDataSource {
public:
    QString className() const override { return QStringLiteral("Source"); }
    std::shared_ptr<RKDrawableObject> pendingObject() const override { return pending; }
    RKAnnotationList getSelectedObjects() const override { return selected; }

    std::shared_ptr<RKDrawableObject> pending;
    RKAnnotationList selected;
};

// The size is set after the shape is initialised because a drag from right to left gives a
// negative width, which the cases below rely on.
std::shared_ptr<RKDrawableObject> areaOfSize(QSizeF size)
{
    auto area = std::make_shared<RKBlur>(nullptr, nullptr);
    area->initializeShapeWithRect(QRectF(0, 0, 10, 10));
    area->setSize(size);
    return area;
}

// The y axis runs upwards, so the offset of -30 puts the panel below the pointer. The bands that
// switch sides are as wide and as high as the panel itself: for a panel 120 wide on this display,
// the right band would start at x 880.
TEST(CoordinatePanelBehavior, ThePanelGoesBelowRightOfThePointerOrAboveLeftNearTheRightAndBottomEdges)
{
    RKCoordinatePanel panel;
    const QSizeF size = panel.frame().size();
    // An empty panel would have empty bands, and the cases next to the edges would then mean
    // nothing.
    ASSERT_GT(size.width(), 0);
    const QRectF display(0, 0, 1000, 800);
    struct Case {
        const char *what;
        QPointF point;
        bool leftAbove;
    };
    const Case cases[] = {
        {"the middle", {500, 400}, false},
        {"the right band", {1000 - size.width() / 2, 400}, true},
        {"the bottom band", {500, size.height() / 2}, true},
        {"just left of the right band", {1000 - size.width() - 1, 400}, false},
        {"just above the bottom band", {500, size.height() + 1}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // On the left side the panel's own width is added to the gap of 15, since the result is
        // its origin and not its nearest corner.
        const QPointF expected =
            c.leftAbove ? c.point + QPointF(-size.width() - 15, 30) : c.point + QPointF(15, -30);
        EXPECT_EQ(RKCoordinatePanelBehavior::fitPanel(panel, c.point, display), expected);
    }
}

TEST(CoordinatePanelBehavior, ADragShowsTheWholeSizeOfTheAreaBeingDrawnOrElseTheFirstSelected)
{
    Source source;
    RKCoordinatePanelBehavior behavior(&source);
    QWidget *panel = behavior.coordinatePanel()->rk_CoordinatePanel();
    struct Case {
        const char *what;
        std::shared_ptr<RKDrawableObject> pending;
        RKAnnotationList selected;
        QString shown;
    };
    // The text drops the sign and the fraction: -120.7 becomes 120 and 33.9 becomes 33, with no
    // rounding up. The first case also has a selected object, which must lose to the pending one,
    // and the last shows zeros rather than stale numbers.
    const Case cases[] = {
        {"drawn from right to left", areaOfSize({-120.7, 80.2}), {areaOfSize({5, 5})}, "W:120 H:80"},
        {"the first selected", nullptr, {areaOfSize({33.9, 12}), areaOfSize({5, 5})}, "W:33 H:12"},
        {"nothing", nullptr, {}, "W:0 H:0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        source.pending = c.pending;
        source.selected = c.selected;
        // The behavior is shared by the cases, so this drag also proves that the release of the
        // previous case really ended its gesture.
        behavior.mouseDragged(RKEvent(RKEvent::Type::LeftMouseDragged, {0, 0}));
        EXPECT_FALSE(panel->isVisible()) << "no press came first";
        behavior.mouseDown(RKEvent(RKEvent::Type::LeftMouseDown, {0, 0}));
        EXPECT_FALSE(panel->isVisible());
        behavior.mouseDragged(RKEvent(RKEvent::Type::LeftMouseDragged, {5, 5}));
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(behavior.coordinatePanel()->rk_CoordinateField()->text(), c.shown);
        behavior.mouseUp(RKEvent(RKEvent::Type::LeftMouseUp, {5, 5}));
        EXPECT_FALSE(panel->isVisible());
        EXPECT_FALSE(behavior.isMouseDownInView());
    }
    // Cleanup in the middle of a drag, with no release, must hide the panel as well.
    behavior.mouseDown(RKEvent(RKEvent::Type::LeftMouseDown, {0, 0}));
    behavior.mouseDragged(RKEvent(RKEvent::Type::LeftMouseDragged, {5, 5}));
    behavior.cleanup();
    EXPECT_FALSE(panel->isVisible());
}

} // namespace
