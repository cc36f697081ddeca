// The Capture / Timed capture panel: where it stands beside the chosen area or display, its tool tips,
// its buttons and its fading.
#include "Helper/RKCaptureCommandPanel.h"
#include "Capture/RKCaptureShapeObject.h"
#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "HelperScreenFixture.h"
#include "Platform/Foundation/Localization.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QWidget>

namespace {

class Tool : public RKCaptureCommandPanelDatasource, public RKCaptureCommandPanelDelegte {
public:
    qsizetype objectContainerCount() const override { return count; }
    void performCapture() override { ++captures; }
    void performTimedCapture() override { ++timed; }
    qsizetype count = 1;
    int captures = 0;
    int timed = 0;
};

std::shared_ptr<RKCaptureShapeObject> areaAt(const QRectF &rect)
{
    auto shape = std::make_shared<RKCaptureShapeObject>(nullptr, nullptr);
    shape->appendOutline(platform::BezierPath::bezierPathWithRect(RKDrawableObject::unitRectAtOrigin()));
    shape->initializeShapeWithRect(rect);
    return shape;
}

class RKCaptureCommandPanelTest : public HelperScreenFixture {
protected:
    void SetUp() override
    {
        start();
        utility = std::make_unique<RKMultipleScreenCaptureUtility>();
        panel.setScreenUtility(utility.get());
        panel.setDelegate(&tool);
        panel.setDatasource(&tool);
    }
    void wait(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        testsupport::spinUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
    }
    std::unique_ptr<RKMultipleScreenCaptureUtility> utility;
    Tool tool;
    RKCaptureCommandPanel panel;
};

} // namespace

TEST_F(RKCaptureCommandPanelTest, TheSelectionPanelStandsInTheAreasCornerOrOutsideItNearTheScreensEdges)
{
    panel.setCommandPanelType(1);
    // The panel is as large as its buttons need; its frame is its window's, which places it and answers
    // what lies on it.
    panel.showOnCaptureAreaObject(areaAt({100, 100, 400, 300}), true);
    const QSizeF p = panel.frame().size();
    ASSERT_GE(p.width(), 120);
    ASSERT_GE(p.height(), 36);
    EXPECT_EQ(QSizeF(panel.window()->size()), p);
    struct Case {
        QRectF area;
        QPointF origin;
    };
    // One 1280 × 800 screen.
    const Case cases[] = {
        {{100, 100, 400, 300}, {500 - p.width() - 2, 102}},  // inside, bottom-right, 2 points in
        {{1200, 300, 80, 100}, {1200 - p.width() - 2, 302}}, // at the right edge: outside on the left
        {{0, 300, 100, 100}, {102, 302}},                    // at the left edge: outside on the right
        {{1000, 300, 400, 100}, {1280 - p.width(), 302}},    // past the right edge: against it
        {{300, 0, 200, 20}, {500 - p.width() - 2, 22}},      // at the bottom: above the area
        {{300, 780, 200, 100}, {500 - p.width() - 2, 778 - p.height()}}, // at the top: below the area
        {{300, -50, 200, 300}, {500 - p.width() - 2, 0}}, // below the screens: on their bottom edge
    };
    for (const Case &c : cases) {
        panel.showOnCaptureAreaObject(areaAt(c.area), true);
        EXPECT_EQ(panel.frame(), QRectF(c.origin, p)) << c.area.x() << "," << c.area.y();
        EXPECT_TRUE(panel.isVisible());
    }
    EXPECT_TRUE(panel.containsPoint({500 - p.width() - 2, 0}));
    EXPECT_FALSE(panel.containsPoint({500 - p.width() - 2, p.height()})); // the top edge is outside
    EXPECT_NE(panel.windowNumber(), 0u);
}

TEST_F(RKCaptureCommandPanelTest, ToolTipsCountTheChosenAreasAndButtonsReachTheTool)
{
    panel.setCommandPanelType(1);
    panel.showOnCaptureAreaObject(areaAt({100, 100, 400, 300}), true);
    EXPECT_EQ(panel.captureButton()->toolTip(), platform::localized(QStringLiteral("CAPTURE_SELECTED_AREA")));
    EXPECT_EQ(panel.timedCaptureButton()->toolTip(), platform::localized(QStringLiteral("TIMED_CAPTURE")));
    tool.count = 2;
    panel.showOnCaptureAreaObject(areaAt({100, 100, 300, 300}), true);
    EXPECT_EQ(panel.captureButton()->toolTip(),
              platform::localized(QStringLiteral("CAPTURE_SELECTED_AREAS")));

    panel.captureButton()->click();
    panel.timedCaptureButton()->click();
    EXPECT_EQ(tool.captures, 1);
    EXPECT_EQ(tool.timed, 1);
}

TEST_F(RKCaptureCommandPanelTest, ShowingAgainWhileFadingOutKeepsThePanelOnScreen)
{
    panel.setCommandPanelType(1);
    const auto first = areaAt({100, 100, 400, 300});
    panel.showOnCaptureAreaObject(first, true);
    panel.showOnCaptureAreaObject(first, true); // the same area: nothing more
    EXPECT_EQ(panel.cachedCaptureAreaObject(), first);

    panel.closeAnimated(true);
    EXPECT_FALSE(panel.cachedCaptureAreaObject());
    EXPECT_TRUE(panel.isVisible()); // still fading
    panel.showOnCaptureAreaObject(areaAt({200, 200, 400, 300}), true);
    wait(RKCaptureCommandPanel::kFadeOutMilliseconds + 300);
    EXPECT_TRUE(panel.isVisible());

    panel.closeAnimated(true);
    EXPECT_TRUE(testsupport::spinUntil([&] { return !panel.isVisible(); }));
    panel.showOnCaptureAreaObject(first, true);
    panel.closeAnimated(false);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(RKCaptureCommandPanelTest, TheFullScreenPanelIsCentredOnItsDisplayAndTheSameDisplayChangesNothing)
{
    panel.setCommandPanelType(0);
    const uint32_t display = mServer->mainDisplay().displayID;
    panel.showOnDisplay(display, true);
    EXPECT_EQ(panel.frame(), QRectF(550, 376, 180, 48));
    EXPECT_EQ(panel.fullScreenCaptureButton()->toolTip(),
              platform::localized(QStringLiteral("CAPTURE_SELECTED_SCREEN")));
    tool.count = 2;
    panel.showOnDisplay(display, true);
    EXPECT_EQ(panel.fullScreenCaptureButton()->toolTip(),
              platform::localized(QStringLiteral("CAPTURE_SELECTED_SCREEN")));
    // The selection panel's operations leave a full-screen panel alone.
    panel.showOnCaptureAreaObject(areaAt({0, 0, 100, 100}), true);
    EXPECT_FALSE(panel.cachedCaptureAreaObject());
    panel.closeAnimated(true);
    EXPECT_EQ(panel.cachedDisplayId(), 0u);
}
