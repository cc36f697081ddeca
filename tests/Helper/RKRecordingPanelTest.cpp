// The panels beside the pointer while a recording's area or display is chosen, on one 1280 × 800
// display (screen space, y up; a location is a panel's top-left corner).
#include "Helper/RKRecordingPanel.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKMagnifierView.h"
#include "HelperScreenFixture.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TestSupport.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QWidget>

namespace {

// Drives one RKRecordingPanel through put-up, move, resize and removal, and reads back frames,
// texts and modes. Two settings steer the results. The stored magnifier state is taken up when a
// panel is built, so a test that changes it has to build a new panel. The keyboard-tips value is
// looked at when a panel is put up, so it can change under a living one. The tip-and-coordinate
// panel and the size panel share a single magnifier view, and the mode tells which of the two was
// put up last.
class RKRecordingPanelTest : public HelperScreenFixture {
protected:
    void SetUp() override
    {
        start();
        // Must come before the panel is built, because a new panel takes its magnifier state from
        // here.
        platform::UserDefaults::standardUserDefaults().setObject(true, kMagnifierEnabledState);
        setTips(1);
        panel = std::make_unique<RKRecordingPanel>(9);
    }
    void TearDown() override
    {
        // The panel goes before the base class tears down, so no widget outlives the fixture. The
        // tips key is then removed because the properties handler is shared and would carry the
        // value into later tests.
        panel.reset();
        RKCPropertiesHandler::sharedPropertyHandler()->removeObjectForKey(kShowKeyBoardTips);
        HelperScreenFixture::TearDown();
    }
    static void setTips(const QVariant &value)
    {
        RKCPropertiesHandler::sharedPropertyHandler()->setObject(value, kShowKeyBoardTips);
    }
    // Measures with the font of the panel's own label, so the expected widths hold whatever font
    // the machine supplies. The info panel must have a QLabel child, or the lookup gives null.
    double textWidth(const QString &text) const
    {
        return QFontMetricsF(panel->infoPanel()->findChild<QLabel *>()->font()).horizontalAdvance(text);
    }
    std::unique_ptr<RKRecordingPanel> panel;
};

} // namespace

TEST_F(RKRecordingPanelTest, ATipPanelIsThirtyPointsWiderThanItsTextAndHangsFromTheLocationGivenToIt)
{
    const QString texts[] = {QStringLiteral("Click"),
                             QStringLiteral("Click on a display to record it whole, or press Escape")};
    for (const QString &text : texts) {
        panel->putUpInfoPanelWithString(text, QPointF(100.2, 500.5));
        ASSERT_TRUE(panel->isInfoPanelVisible());
        // With y up, QRectF's topLeft() is the corner with the smallest y, which on screen is the
        // lower left. For a height of 20, a location of (100.2, 500.5) gives (101, 481): 480.5
        // rounded up.
        const QRectF frame = panel->infoPanelFrame();
        EXPECT_DOUBLE_EQ(frame.width(), textWidth(text) + kInfoPanelOffset) << text.toStdString();
        // The top edge at the location, whole points upward.
        EXPECT_EQ(frame.topLeft(), QPointF(101, std::ceil(500.5 - frame.height())));
        EXPECT_EQ(panel->infoPanelText(), text);

        // The tip sets this panel's width by itself, even for the short text, and can be measured
        // before the panel is put up.
        panel->setTooltipString(text);
        EXPECT_DOUBLE_EQ(panel->infoAndCoordiatePanelFrame().width(), textWidth(text) + kInfoPanelOffset);
    }
    panel->moveInfoPanelToPoint(QPointF(300, 300), false);
    EXPECT_EQ(panel->infoPanelFrame().topLeft(), QPointF(300, 300 - panel->infoPanelFrame().height()));
    panel->removeInfoPanel();
    EXPECT_FALSE(panel->isInfoPanelVisible());
}

TEST_F(RKRecordingPanelTest, WithoutKeyboardTipsTheTipPanelNeverShowsAndTheCoordinatePanelLosesItsTipPart)
{
    // A number, a string and an empty variant each have to count as off.
    for (const QVariant &off : {QVariant(0), QVariant(QStringLiteral("0")), QVariant()}) {
        setTips(off);
        panel->putUpInfoPanelWithString(QStringLiteral("Press M"), QPointF(100, 500));
        EXPECT_FALSE(panel->isInfoPanelVisible());

        // The tip is long on purpose: a width still taken from the text would miss the 160
        // expected below.
        panel->putUpInfoAndCoordinatePanelWithString(
            QStringLiteral("A long tip that is wider than the magnifier"), QPointF(100, 500), QPointF(12, 7));
        ASSERT_TRUE(panel->isInfoAndCoordinatePanelVisible());
        // Coordinates over the magnifier only, hanging from the same corner.
        const QRectF frame = panel->infoAndCoordiatePanelFrame();
        EXPECT_EQ(frame.size(), QSizeF(160, 167));
        EXPECT_EQ(frame.y() + frame.height(), 500);
        // The widget itself has to shrink too, not just the frame reported for it.
        EXPECT_EQ(panel->infoAndCoordinatePanel()->size(), QSize(160, 167));
        panel->removeInfoAndCoordinatePanel();
    }
    // The same panel object gets its tip part back at the next put-up.
    setTips(1);
    panel->putUpInfoAndCoordinatePanelWithString(QStringLiteral("Tip"), QPointF(100, 500), QPointF(12, 7));
    EXPECT_EQ(panel->infoAndCoordiatePanelFrame().height(), RKRecordingPanel::kInfoAndCoordinatePanelHeight);
    EXPECT_EQ(panel->infoAndCoordiatePanelFrame().y() + RKRecordingPanel::kInfoAndCoordinatePanelHeight, 500);
}

TEST_F(RKRecordingPanelTest, CoordinatesAndSizesAreShownWholeWithoutTheirSigns)
{
    // The sign is dropped and the rest rounded to the nearest whole: -12.4 gives 12 and 7.6 gives
    // 8.
    panel->putUpInfoAndCoordinatePanelWithString(QStringLiteral("Tip"), QPointF(10, 700),
                                                 QPointF(-12.4, 7.6));
    EXPECT_EQ(panel->infoAndCoordinateText(), QStringLiteral("X: 12    Y :8"));
    // -0.2 rounds to zero and must not read "-0".
    panel->moveInfoAndCoordinatePanelToLocation(QPointF(20, 700), QPointF(1279, -0.2), false);
    EXPECT_EQ(panel->infoAndCoordinateText(), QStringLiteral("X: 1279    Y :0"));
    EXPECT_EQ(panel->recordingPanelMode(), RKRecordingPanel::kModeInfoAndCoordinate);
    // The single magnifier view is a child of whichever panel was put up last; the size panel
    // takes it over below.
    EXPECT_EQ(panel->magnifierView()->parentWidget(), panel->infoAndCoordinatePanel());

    // The size panel: put up exactly at the corner, moved to whole points.
    panel->putUpCoordinatePanel(QPointF(100.5, 400.5), QPointF(-40.4, 30.6), false);
    EXPECT_EQ(panel->coordinateText(), QStringLiteral("W:40    H:31"));
    EXPECT_EQ(panel->coordinatePanelFrame(), QRectF(100.5, 400.5 - 147, 160, 147));
    EXPECT_EQ(panel->recordingPanelMode(), RKRecordingPanel::kModeSize);
    // In size mode the tip-and-coordinate accessor answers with the size panel's frame.
    EXPECT_EQ(panel->infoAndCoordiatePanelFrame(), panel->coordinatePanelFrame());
    EXPECT_EQ(panel->magnifierView()->parentWidget(), panel->coordinatePanel());
    // The exact lower edge, 400.5 - 147 = 253.5, becomes 254 on a move, and x goes from 100.5 to
    // 101.
    panel->moveCoordinatePanelToLocation(QPointF(100.5, 400.5), QPointF(0, 0), false);
    EXPECT_EQ(panel->coordinatePanelFrame(), QRectF(101, 254, 160, 147));
    EXPECT_EQ(panel->coordinateText(), QStringLiteral("W:0    H:0"));
    // The mode falls to none, not back to the tip-and-coordinate panel put up earlier.
    panel->removeCoordinatePanel();
    EXPECT_FALSE(panel->isCoordinatePanelVisible());
    EXPECT_EQ(panel->recordingPanelMode(), RKRecordingPanel::kModeNone);
}

// Hiding the magnifier takes 120 points off the size panel. One reaching from 353 to 500 ends up
// at 473 to 500 if its top stays, or 353 to 380 if its bottom stays.
TEST_F(RKRecordingPanelTest, TheMagnifierResizesBothPanelsFromTheEdgeAwayFromThePointer)
{
    struct Case {
        int coordinate;
        bool topStays; // below the pointer the top edge stays, above it the bottom edge
    };
    for (const Case c : {Case{3, true}, Case{2, true}, Case{1, false}, Case{0, false}}) {
        panel = std::make_unique<RKRecordingPanel>(9);
        panel->setRecordingPanelCoordinate(c.coordinate);
        panel->putUpInfoAndCoordinatePanelWithString(QStringLiteral("Tip"), QPointF(100, 500), QPointF(1, 2));
        panel->putUpCoordinatePanel(QPointF(300, 500), QPointF(1, 2), false);
        // Read while the size panel is up. The other frame has to wait for the removal, since
        // until then its accessor would return this same rectangle.
        const QRectF sizeBefore = panel->coordinatePanelFrame();
        panel->removeCoordinatePanel(); // back to the tip-and-coordinate panel's frame
        const QRectF infoBefore = panel->infoAndCoordiatePanelFrame();

        // Both panels must resize, including the size panel that has just been removed.
        panel->setShowsMagnifier(false, true);
        EXPECT_TRUE(panel->magnifierView()->isHidden()); // hiding is at once
        const QRectF info = panel->infoAndCoordiatePanelFrame();
        const QRectF size = panel->coordinatePanelFrame();
        EXPECT_EQ(info.height(), 60);
        EXPECT_EQ(size.height(), 27);
        if (c.topStays) {
            // With y up, the top edge is y plus height.
            EXPECT_EQ(info.y() + info.height(), infoBefore.y() + infoBefore.height()) << c.coordinate;
            EXPECT_EQ(size.y() + size.height(), sizeBefore.y() + sizeBefore.height()) << c.coordinate;
        } else {
            EXPECT_EQ(info.y(), infoBefore.y()) << c.coordinate;
            EXPECT_EQ(size.y(), sizeBefore.y()) << c.coordinate;
        }
        EXPECT_FALSE(panel->isMagnifierShown());

        // Shown again, animated: the panel grows back at once, the magnifier appears once it has.
        panel->setShowsMagnifier(true, true);
        EXPECT_EQ(panel->infoAndCoordiatePanelFrame(), infoBefore) << c.coordinate;
        EXPECT_EQ(panel->coordinatePanelFrame(), sizeBefore) << c.coordinate;
        EXPECT_TRUE(testsupport::spinUntil([&] { return !panel->magnifierView()->isHidden(); }));
    }
}

TEST_F(RKRecordingPanelTest, PanelsStartWithTheMagnifierTheUserLeftThem)
{
    platform::UserDefaults::standardUserDefaults().setObject(false, kMagnifierEnabledState);
    panel = std::make_unique<RKRecordingPanel>(10);
    EXPECT_FALSE(panel->isMagnifierShown());
    EXPECT_TRUE(panel->magnifierView()->isHidden());
    // The small height applies from construction, before anything is put up.
    EXPECT_EQ(panel->coordinatePanelFrame().height(), 27);
    EXPECT_EQ(panel->recordingType(), 10);
    // A new panel starts at coordinate 3, one of the two below the pointer, where the top edge
    // stays on a resize.
    EXPECT_EQ(panel->recordingPanelCoordinate(), 3);
    platform::UserDefaults::standardUserDefaults().setObject(true, kMagnifierEnabledState);
}
