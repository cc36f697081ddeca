// The recording's area chosen through the record controller's events, as the overlay hands them over (in
// screen space, y up): drawn, adjusted with its knobs and its inside, closed, undone, remembered, kept to
// the display it was begun on, and held to an aspect ratio. The displays are an X server of the test's own.
#include "Helper/RKScreenRecordController.h"

#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKConstraintEventHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKRecordObject.h"
#include "Helper/RKRecordingPanel.h"
#include "Helper/RKSelectionRecordingBehavior.h"

#include "Engine/RKBaseSelectionHandler.h"
#include "Engine/RKEvent.h"
#include "Engine/RKLayerEngine.h"
#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowServer/WindowServer.h"

#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Type = RKEvent::Type;
constexpr double kHeight = 480; // the display's height: screen y = 480 - display y

class SelectionDelegate : public RKVideoDelegate {
public:
    void recordDidCancelled() override { ++cancelled; }
    int cancelled = 0;
};

class RecordAreaSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mX = testsupport::XvfbServer::start({QSize(640, 480), true});
        ASSERT_TRUE(mX);
        mWindowServer = platform::WindowServer::connect(mX->displayName());
        ASSERT_TRUE(mWindowServer);
        platform::WindowServer::setShared(mWindowServer);
        mX->movePointer(QPoint(630, 470));
        RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kRecordingMask);
        remember(0);
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPreviousSelectedRecordInfo);
    }
    void TearDown() override
    {
        platform::WindowServer::setShared(nullptr);
        RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kRecordingMask);
    }
    static void remember(int on)
    {
        RKCPropertiesHandler::sharedPropertyHandler()->setInteger(on, kRememberLastSelection);
    }
    std::unique_ptr<RKScreenRecordController> stage(int type = 9)
    {
        return RKVideoRecorderCreator::sharedRecorderCreator()->recorderForType(type, &mDelegate, {});
    }
    // A drag from one point to another of the display (y down), as the overlay reports it.
    static void drag(RKScreenRecordController &stage, QPointF from, QPointF to, uint64_t flags = 0)
    {
        const auto screen = [](QPointF p) { return QPointF(p.x(), kHeight - p.y()); };
        stage.mouseMoved(RKEvent(Type::MouseMoved, screen(from), flags));
        stage.mouseDown(RKEvent(Type::LeftMouseDown, screen(from), flags, 1));
        for (int step = 1; step <= 4; ++step)
            stage.mouseDragged(RKEvent(Type::LeftMouseDragged, screen(from + (to - from) * step / 4), flags));
        stage.mouseUp(RKEvent(Type::LeftMouseUp, screen(to), flags, 1));
        // Each gesture is an undo step of its own, as events handled one by one make it.
        QCoreApplication::processEvents();
    }
    static void move(RKScreenRecordController &stage, QPointF to)
    {
        stage.mouseMoved(RKEvent(Type::MouseMoved, QPointF(to.x(), kHeight - to.y())));
    }
    static void key(RKScreenRecordController &stage, uint16_t code, uint64_t flags = 0)
    {
        stage.keyDown(RKEvent::keyEvent(Type::KeyDown, code, flags));
        stage.keyUp(RKEvent::keyEvent(Type::KeyUp, code, flags));
    }
    static int areaCount(const RKScreenRecordController &stage)
    {
        return int(stage.layerEngine()->objectContainer().size());
    }
    static bool creatorWaits(const RKScreenRecordController &stage)
    {
        return stage.layerEngine()->getActiveEventHandler()->className() ==
               QLatin1String("RKRecordShapeCreator");
    }

    std::unique_ptr<testsupport::XvfbServer> mX;
    std::shared_ptr<platform::WindowServer> mWindowServer;
    SelectionDelegate mDelegate;
};

} // namespace

TEST_F(RecordAreaSelectionTest, ADraggedAreaIsARecordShapeThatItsKnobsAndInsideAdjust)
{
    auto recording = stage();
    ASSERT_TRUE(recording && recording->layerEngine());
    EXPECT_TRUE(creatorWaits(*recording));
    drag(*recording, {100, 100}, {380, 300});
    ASSERT_EQ(areaCount(*recording), 1);
    const auto area =
        std::dynamic_pointer_cast<RKRecordObject>(recording->layerEngine()->objectContainer().first());
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->isClosed());
    EXPECT_EQ(area->knobAtPoint(QPointF(240, 280)), 256); // inside: no knob, and no rotation knob
    // Nothing beyond a corner turns it.
    for (const double d : {4.0, 8.0, 12.0, 16.0, 20.0})
        EXPECT_NE(area->hitTest(QPointF(380 + d, kHeight - 300 - d)), 5) << d;
    EXPECT_EQ(recording->recordingArea(), QRectF(100, 100, 280, 200));
    EXPECT_EQ(recording->recordingDisplay(), mWindowServer->mainDisplay().displayID);

    struct Step {
        const char *what;
        QPointF from, to;
        QRectF area;
    };
    const Step steps[] = {
        {"the lower-right corner knob out", {380, 300}, {420, 340}, {100, 100, 320, 240}},
        {"the left side knob in", {100, 220}, {140, 260}, {140, 100, 280, 240}},
        {"the inside moved", {200, 200}, {230, 210}, {170, 110, 280, 240}},
    };
    for (const Step &step : steps) {
        drag(*recording, step.from, step.to);
        EXPECT_EQ(areaCount(*recording), 1) << step.what;
        EXPECT_EQ(recording->recordingArea(), step.area) << step.what;
    }
}

TEST_F(RecordAreaSelectionTest, AClickLeavesNoAreaANewAreaReplacesTheOldAndTheCloseBoxRemovesIt)
{
    auto recording = stage();
    ASSERT_TRUE(recording && recording->layerEngine());
    drag(*recording, {300, 200}, {300, 200});
    EXPECT_EQ(areaCount(*recording), 0);
    EXPECT_FALSE(recording->hasArea());
    EXPECT_TRUE(creatorWaits(*recording));
    drag(*recording, {300, 200}, {301, 260}); // a line one point wide is no area either
    EXPECT_EQ(areaCount(*recording), 0);
    EXPECT_TRUE(creatorWaits(*recording));

    drag(*recording, {100, 100}, {300, 250});
    drag(*recording, {350, 300}, {600, 450}); // beside the first: a new one in its place
    ASSERT_EQ(areaCount(*recording), 1);
    EXPECT_EQ(recording->recordingArea(), QRectF(350, 300, 250, 150));

    // The close box sits inside the top-left corner.
    drag(*recording, {362, 312}, {362, 312});
    EXPECT_EQ(areaCount(*recording), 0);
    EXPECT_FALSE(recording->hasArea());
    EXPECT_TRUE(creatorWaits(*recording));
    EXPECT_TRUE(recording->layerEngine()->annotationConstraints().isEmpty());
    drag(*recording, {50, 60}, {250, 160}); // and the next drag draws again
    EXPECT_EQ(recording->recordingArea(), QRectF(50, 60, 200, 100));
}

TEST_F(RecordAreaSelectionTest, CommandZTakesBackTheLastChangeAndAClosedAreaComesBackAdjustable)
{
    auto recording = stage();
    ASSERT_TRUE(recording && recording->layerEngine());
    drag(*recording, {100, 100}, {300, 250});
    drag(*recording, {200, 200}, {240, 220});
    ASSERT_EQ(recording->recordingArea(), QRectF(140, 120, 200, 150));
    key(*recording, 6, kCommandKeyMask | kShiftKeyMask); // redo is not offered
    key(*recording, 6);                                  // Z alone is nothing
    EXPECT_EQ(recording->recordingArea(), QRectF(140, 120, 200, 150));

    key(*recording, 6, kCommandKeyMask);
    EXPECT_EQ(recording->recordingArea(), QRectF(100, 100, 200, 150));
    key(*recording, 6, kCommandKeyMask);
    EXPECT_EQ(areaCount(*recording), 0);
    EXPECT_TRUE(creatorWaits(*recording));

    drag(*recording, {100, 100}, {300, 250});
    drag(*recording, {112, 112}, {112, 112}); // closed
    ASSERT_EQ(areaCount(*recording), 0);
    key(*recording, 6, kCommandKeyMask);
    ASSERT_EQ(areaCount(*recording), 1);
    drag(*recording, {300, 250}, {340, 270});
    EXPECT_EQ(recording->recordingArea(), QRectF(100, 100, 240, 170));
}

TEST_F(RecordAreaSelectionTest, TheLastAreaIsRememberedOnlyWhileTheSettingIsOn)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    remember(1);
    {
        auto recording = stage();
        drag(*recording, {100, 100}, {300, 250});
        drag(*recording, {200, 200}, {210, 220});
        key(*recording, kEscapeKeyCode);
        EXPECT_EQ(mDelegate.cancelled, 1);
    }
    EXPECT_TRUE(defaults.objectForKey(kPreviousSelectedRecordInfo).isValid());
    {
        auto recording = stage(11); // the follow-mouse recordings start with it too
        ASSERT_TRUE(recording->hasArea());
        EXPECT_EQ(recording->recordingArea(), QRectF(110, 120, 200, 150));
        EXPECT_EQ(recording->recordingDisplay(), mWindowServer->mainDisplay().displayID);
        // It is adjusted like one just drawn.
        drag(*recording, {310, 270}, {330, 290});
        EXPECT_EQ(recording->recordingArea(), QRectF(110, 120, 220, 170));
        recording->endRecordingSession();
    }
    remember(0);
    {
        auto recording = stage();
        EXPECT_FALSE(recording->hasArea());
        EXPECT_TRUE(creatorWaits(*recording));
    }
    EXPECT_FALSE(defaults.objectForKey(kPreviousSelectedRecordInfo).isValid());

    // An area remembered on a display that is gone now is left alone.
    remember(1);
    {
        auto recording = stage();
        drag(*recording, {100, 100}, {300, 250});
        recording->layerEngine()->objectContainer().first()->moveBy(QPointF(5000, 0));
    }
    auto recording = stage();
    EXPECT_FALSE(recording->hasArea());
    EXPECT_TRUE(creatorWaits(*recording));
}

TEST_F(RecordAreaSelectionTest, TheAspectRatioHoldsTheHeightToTheWidth)
{
    struct Case {
        int ratio;
        double height; // of an area 320 wide
    };
    for (const Case &c : {Case{1, 240.0}, Case{0, 180.0}}) {
        auto recording = stage();
        drag(*recording, {100, 100}, {420, 200});
        recording->applyAspectRatio(true, c.ratio);
        EXPECT_EQ(recording->recordingArea().size(), QSizeF(320, c.height)) << c.ratio;
        // Dragged out again with the lock on, the area keeps the ratio.
        drag(*recording, {450, 20}, {450, 20});
        drag(*recording, {300, 300}, {460, 310});
        EXPECT_EQ(recording->recordingArea().size(), QSizeF(160, c.height / 2)) << c.ratio;
        recording->applyAspectRatio(false, c.ratio);
        drag(*recording, {50, 50}, {150, 70});
        EXPECT_EQ(recording->recordingArea().size(), QSizeF(100, 20)) << c.ratio;
        recording->endRecordingSession();
    }
}

TEST_F(RecordAreaSelectionTest, WithTwoDisplaysANewAreaStaysOnTheDisplayItWasBegunOn)
{
    ASSERT_TRUE(mX->setMonitors({{QStringLiteral("left"), QRect(0, 0, 320, 480), true},
                                 {QStringLiteral("right"), QRect(320, 0, 320, 480), false}}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return mWindowServer->displays().size() == 2; }, 10000));
    auto recording = stage();
    ASSERT_TRUE(recording->constraintHandler());
    QList<QPointF> warps;
    recording->constraintHandler()->setPointerMover([&](QPointF screen) { warps.append(screen); });

    // The drag runs into the right display: the pointer is brought back to the left one's edge, on the
    // line of the drag.
    drag(*recording, {100, 100}, {420, 300});
    ASSERT_FALSE(warps.isEmpty());
    EXPECT_TRUE(recording->constraintHandler()->isOutside());
    EXPECT_NEAR(warps.first().x(), 320, 1.0);
    EXPECT_NEAR(kHeight - warps.first().y(), 100 + (320 - 100) * 200.0 / 320, 2.0);
    const platform::DisplayID left = recording->recordingDisplay();
    EXPECT_EQ(mWindowServer->display(left).bounds, QRectF(0, 0, 320, 480));

    // With the area there, a press on the other display does not reach the engine.
    const QRectF before = recording->recordingArea();
    drag(*recording, {500, 100}, {600, 200});
    EXPECT_EQ(areaCount(*recording), 1);
    EXPECT_EQ(recording->recordingArea(), before);
    EXPECT_EQ(recording->recordingDisplay(), left);
}

TEST_F(RecordAreaSelectionTest, ThePanelBesideThePointerTellsWhereItIsThenTheSizeAndKeepsOnTheDisplay)
{
    platform::UserDefaults::standardUserDefaults().setObject(true, kMagnifierEnabledState);
    auto recording = stage();
    RKRecordingPanel *panel = recording->selectionBehavior()->recordingPanel();
    ASSERT_TRUE(panel);

    // Before anything is drawn: the pointer's place counted from the top-left corner, and the tip.
    move(*recording, {100, 120});
    EXPECT_TRUE(panel->isInfoAndCoordinatePanelVisible());
    EXPECT_FALSE(panel->isCoordinatePanelVisible());
    EXPECT_EQ(panel->infoAndCoordinateText(), QStringLiteral("X: 100    Y :120"));
    EXPECT_TRUE(panel->tooltipString().endsWith(QStringLiteral("magnifier off")))
        << panel->tooltipString().toStdString();
    key(*recording, 46); // M
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey(kMagnifierEnabledState));
    EXPECT_TRUE(panel->tooltipString().endsWith(QStringLiteral("magnifier on")));
    key(*recording, 46);
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults().boolForKey(kMagnifierEnabledState));

    // The panel hangs below and right of the pointer unless the display's edge is near.
    struct Place {
        QPointF pointer; // display space
        int side;
    };
    for (const Place &place :
         {Place{{100, 100}, 3}, Place{{630, 100}, 2}, Place{{100, 470}, 1}, Place{{630, 470}, 0}}) {
        move(*recording, place.pointer);
        EXPECT_EQ(panel->recordingPanelCoordinate(), place.side)
            << place.pointer.x() << "," << place.pointer.y();
        const QRectF frame = panel->infoAndCoordiatePanelFrame();
        const QRectF screen(0, 0, 640, 480);
        EXPECT_TRUE(screen.contains(frame)) << place.side;
    }

    // A press starts the size panel at nothing; the drag shows the area's size.
    const auto screen = [](QPointF p) { return QPointF(p.x(), kHeight - p.y()); };
    recording->mouseDown(RKEvent(Type::LeftMouseDown, screen({100, 100}), 0, 1));
    EXPECT_FALSE(panel->isInfoAndCoordinatePanelVisible());
    EXPECT_TRUE(panel->isCoordinatePanelVisible());
    EXPECT_EQ(panel->coordinateText(), QStringLiteral("W:0    H:0"));
    recording->mouseDragged(RKEvent(Type::LeftMouseDragged, screen({300, 250})));
    EXPECT_EQ(panel->coordinateText(), QStringLiteral("W:200    H:150"));
    recording->mouseUp(RKEvent(Type::LeftMouseUp, screen({300, 250}), 0, 1));

    // Over a resize knob the size shows, with the magnifier on the knob itself; over the inside, nothing.
    move(*recording, {302, 176});
    EXPECT_TRUE(panel->isCoordinatePanelVisible());
    EXPECT_EQ(recording->selectionBehavior()->magnifiedPoint(), screen({300, 175}));
    move(*recording, {200, 170});
    EXPECT_FALSE(panel->isCoordinatePanelVisible());
    EXPECT_EQ(recording->selectionBehavior()->magnifiedPoint(), screen({200, 170}));
}
