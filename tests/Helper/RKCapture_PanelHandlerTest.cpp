// Where the coordinates and keyboard-tips panels stand beside the pointer, on one 1280 × 800 display
// (screen space, y up).
#include "Helper/RKCapture_PanelHandler.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKMagnifierView.h"
#include "HelperScreenFixture.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TestSupport.h"

#include <QWidget>

namespace {

// Gives each test a fresh panel handler on the fixture's display, with the magnifier on and the
// keyboard tips set to 1.
class RKCapture_PanelHandlerTest : public HelperScreenFixture {
protected:
    void SetUp() override
    {
        start();
        // Both settings are in place before the handler is built, so it starts from the tall
        // panel, 147 high, that the first test expects.
        platform::UserDefaults::standardUserDefaults().setObject(true, kMagnifierEnabledState);
        setTips(1);
        handler = std::make_unique<RKCapture_PanelHandler>();
    }
    void TearDown() override
    {
        handler.reset();
        RKCPropertiesHandler::sharedPropertyHandler()->removeObjectForKey(kShowKeyBoardTips);
        HelperScreenFixture::TearDown();
    }
    static void setTips(const QVariant &value)
    {
        // An invalid QVariant stands for "not set" and removes the key, which differs from storing
        // 0.
        if (value.isValid())
            RKCPropertiesHandler::sharedPropertyHandler()->setObject(value, kShowKeyBoardTips);
        else
            RKCPropertiesHandler::sharedPropertyHandler()->removeObjectForKey(kShowKeyBoardTips);
    }
    std::unique_ptr<RKCapture_PanelHandler> handler;
};

} // namespace

TEST_F(RKCapture_PanelHandlerTest, TheCoordinatesPanelStandsOnTheSideAwayFromTheNearEdges)
{
    struct Case {
        QPointF pointer;
        QPointF origin;
        // Right of the pointer adds 1 and below it adds 2: right and below is 3, left and above is
        // 0.
        int32_t side;
    };
    // The bottom band is the panel's height plus 20 high (167), the right band its width plus 10 (170).
    const Case cases[] = {
        {{500, 400}, {515, 238}, 3},   // right and below
        {{500, 100}, {515, 115}, 1},   // bottom band: above
        {{1275, 400}, {1100, 238}, 2}, // 5 points from the right edge: to the left
        {{1275, 100}, {1100, 115}, 0}, // both
        {{1109.5, 400}, {1125, 238}, 3},
        {{1110.2, 400}, {936, 238}, 2}, // just inside the right band; x rounded up
    };
    for (const Case &c : cases) {
        handler->setCoordinatesPanelAtLocation(c.pointer, 1, 2, false);
        EXPECT_EQ(handler->coordinatesPanelFrame(), QRectF(c.origin, QSizeF(160, 147))) << c.pointer.x();
        EXPECT_EQ(handler->capturePanelCoordinate(), c.side) << c.pointer.x();
    }
}

TEST_F(RKCapture_PanelHandlerTest, ValuesAreShownWholeAndPositiveWithFourBlanksBetween)
{
    // The sign is dropped and the value rounded to the nearest whole number: -40.4 gives 40 and
    // 30.6 gives 31. The last argument chooses the W and H labels; false gives X and Y.
    handler->setCoordinatesPanelAtLocation({500, 400}, -40.4, 30.6, true);
    EXPECT_EQ(handler->coordinatesText(), QStringLiteral("W: 40    H: 31"));
    handler->setCoordinatesValue(500, 300, false);
    EXPECT_EQ(handler->coordinatesText(), QStringLiteral("X: 500    Y: 300"));
}

TEST_F(RKCapture_PanelHandlerTest, TheMagnifierGrowsThePanelFromTheEdgeAwayFromThePointer)
{
    handler->setCoordinatesPanelAtLocation({500, 400}, 1, 2, false); // below: the top edge is at 385
    handler->setShowsMagnifier(false, true);
    // Without the magnifier the panel is 27 high. Its top edge stays at 385, so the origin rises
    // to 385 - 27 = 358 and the gap to the pointer is kept.
    EXPECT_EQ(handler->coordinatesPanelFrame(), QRectF(515, 358, 160, 27));
    EXPECT_TRUE(handler->magnifierView()->isHidden());
    handler->setShowsMagnifier(false, false); // the same state: nothing changes
    EXPECT_EQ(handler->coordinatesPanelFrame(), QRectF(515, 358, 160, 27));

    handler->setShowsMagnifier(true, true);
    EXPECT_EQ(handler->coordinatesPanelFrame(), QRectF(515, 238, 160, 147));
    EXPECT_TRUE(handler->magnifierView()->isHidden()); // shown once the panel has grown
    EXPECT_TRUE(testsupport::spinUntil([&] { return !handler->magnifierView()->isHidden(); }, 5000));

    handler->setCoordinatesPanelAtLocation({500, 100}, 1, 2, false); // above: the bottom edge stays
    // Above the pointer the bottom edge is the near one, so y stays at 115 while the height falls
    // from 147 to 27.
    handler->setShowsMagnifier(false, false);
    EXPECT_EQ(handler->coordinatesPanelFrame(), QRectF(515, 115, 160, 27));
}

TEST_F(RKCapture_PanelHandlerTest, KeyboardTipsOnlyWhenTheSettingIsExactlyOne)
{
    // The invalid QVariant covers the missing setting; 2 shows that a value other than zero is not
    // enough.
    for (const QVariant &setting : {QVariant(), QVariant(0), QVariant(2)}) {
        setTips(setting);
        handler->showToolTipPanel();
        EXPECT_FALSE(handler->isToolTipPanelVisible()) << setting.toInt();
        // Brings the panel up first, so that the check after the next change sees it being hidden
        // and not merely never shown.
        setTips(1);
        handler->showToolTipPanel();
        ASSERT_TRUE(handler->isToolTipPanelVisible());
        setTips(setting);
        // The setting is read again on a pointer move: a panel already visible goes away without a
        // call to hide it.
        handler->setToolTipForCaptureAtLocation({500, 400});
        EXPECT_FALSE(handler->isToolTipPanelVisible()) << setting.toInt();
    }
}

TEST_F(RKCapture_PanelHandlerTest, FollowingThePointerTheTipsMoveAwayFromTheEdges)
{
    handler->setToolTipPanelFrame(QRectF(0, 0, 300, 60));
    handler->resetIntersectionArea();
    handler->setToolTipForCaptureAtLocation({500, 400});
    // Same distance of 15 as the coordinates panel: x is 500 + 15 and y is 400 - 15 - 60 = 325.
    EXPECT_EQ(handler->toolTipPanelFrame(), QRectF(515, 325, 300, 60));
    EXPECT_EQ(handler->intersectionArea(), 8);
    handler->setToolTipForCaptureAtLocation({500, 100}); // the bottom band: left and above
    // In the bottom band the tips go left as well as up, x being 500 - 15 - 300 = 185, whereas the
    // coordinates panel stays on the right there at 515.
    EXPECT_EQ(handler->toolTipPanelFrame(), QRectF(185, 115, 300, 60));
    EXPECT_EQ(handler->intersectionArea(), 1);
}

TEST_F(RKCapture_PanelHandlerTest, InCornerModeTheTipsFleeOnlyTheCornerThePointerEnters)
{
    handler->setKeyboardTooltipLocation(0);
    handler->resetIntersectionArea();
    handler->setToolTipPanelFrame(QRectF(0, 0, 300, 60));
    handler->setCoordinatesPanelAtLocation({500, 400}, 1, 2, false);
    handler->showCoordinatesPanel();
    handler->showToolTipPanel();
    // Both places lie 50 points from the screen edges: 1280 - 300 - 50 = 930 for the right one and
    // 800 - 60 - 50 = 690 for the upper one.
    const QRectF bottomRight(930, 50, 300, 60), topLeft(50, 690, 300, 60);

    handler->setToolTipForCaptureAtLocation({500, 400});
    EXPECT_EQ(handler->toolTipPanelFrame(), bottomRight);
    // The bottom-right guard: the right band widened by 350, the bottom band heightened by 110.
    handler->setToolTipForCaptureAtLocation({1000, 100});
    EXPECT_EQ(handler->toolTipPanelFrame(), topLeft);
    EXPECT_TRUE(handler->isPlacedAtTopLeftCorner());
    handler->setToolTipForCaptureAtLocation({1000, 100}); // still there: no flip back
    EXPECT_EQ(handler->toolTipPanelFrame(), topLeft);
    // The pointer now enters the corner where the tips stand, which sends them back to the bottom
    // right.
    handler->setToolTipForCaptureAtLocation({100, 750});
    EXPECT_EQ(handler->toolTipPanelFrame(), bottomRight);
    EXPECT_FALSE(handler->isPlacedAtTopLeftCorner());
}

// A rectangle holds its left and bottom edges but not its right and top ones, so two that share an
// edge never both claim a point. Here x runs from 10 up to but not including 40, and y from 20 up
// to but not including 60.
TEST(RKCapture_PanelHandlerRects, LeftAndBottomEdgesBelongAndEmptyRectanglesHoldNothing)
{
    const QRectF r(10, 20, 30, 40);
    EXPECT_TRUE(RKCapture_PanelHandler::containsPoint(r, {10, 20}));
    EXPECT_FALSE(RKCapture_PanelHandler::containsPoint(r, {40, 30}));
    EXPECT_FALSE(RKCapture_PanelHandler::containsPoint(r, {20, 60}));
    // With no width, even a point on the left edge is outside.
    EXPECT_FALSE(RKCapture_PanelHandler::containsPoint(QRectF(10, 20, 0, 40), {10, 30}));
}
