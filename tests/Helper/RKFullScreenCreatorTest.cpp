// Choosing the display of a full-screen recording on two displays, driven as the record controller drives
// it: the full-screen tool and the tip behaviour on an engine, mouse events in screen space (y up). The
// left display is 800 × 600 (the main one), the right one 800 × 500 beside it, top edges aligned, so in
// screen space it spans y 100 to 600.
#include "Helper/RKFullScreenCreator.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEvent.h"
#include "Engine/RKLayerEngine.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKRecordPanelBehavior.h"
#include "Helper/RKRecordPropertyhandler.h"
#include "Helper/RKRecordingPanel.h"
#include "HelperScreenFixture.h"
#include "Platform/Foundation/Localization.h"

namespace {

using Type = RKEvent::Type;

const QRectF kLeft(0, 0, 800, 600);
const QRectF kRight(800, 100, 800, 500);

class FullScreenChooserTest : public HelperScreenFixture {
protected:
    void SetUp() override
    {
        start(QSize(1600, 600));
        ASSERT_TRUE(mX->setMonitors({{QStringLiteral("left"), QRect(0, 0, 800, 600), true},
                                     {QStringLiteral("right"), QRect(800, 0, 800, 500), false}}));
        ASSERT_EQ(mServer->displays().size(), 2);
        RKCPropertiesHandler::sharedPropertyHandler()->setObject(1, kShowKeyBoardTips);
        mX->movePointer(QPoint(100, 100)); // on the left display
        mX->sync();

        engine.setCursorController(std::make_shared<RKCursorController>(&engine));
        engine.setLayerConfiguration(RKLayerEngine::kLayerSingleObject);
        style->setRecordhandler(kFullScreenRecorder);
        creator = std::make_shared<RKFullScreenCreator>(&engine);
        engine.setTools({{kFullScreenCreationActionId,
                          std::make_shared<RKTool>(kFullScreenCreationActionId, creator, style)}});
        behavior = std::make_shared<RKRecordPanelBehavior>(&engine);
        behavior->setRecordingType(8);
        engine.addBehavior(behavior);
        behavior->beginEventHandler();
        engine.executeToolWithInfo({{kActionID, kFullScreenCreationActionId}});
    }
    void TearDown() override
    {
        RKCPropertiesHandler::sharedPropertyHandler()->removeObjectForKey(kShowKeyBoardTips);
        HelperScreenFixture::TearDown();
    }
    void moveTo(QPointF point) { engine.mouseMoved(RKEvent(Type::MouseMoved, point)); }
    void click(QPointF point)
    {
        engine.mouseDown(RKEvent(Type::LeftMouseDown, point, 0, 1));
        engine.mouseUp(RKEvent(Type::LeftMouseUp, point, 0, 1));
    }
    static QRectF boundsOf(const std::shared_ptr<RKDrawableObject> &object)
    {
        return object ? object->transformedPath().bounds() : QRectF();
    }
    RKRecordingPanel &panel() { return *behavior->recordingPanel(); }
    QString cursorName() const
    {
        const std::optional<QCursor> cursor = engine.cursorManager()->currentCursor();
        if (!cursor)
            return QStringLiteral("none");
        return cursor->shape() == Qt::ArrowCursor ? QStringLiteral("arrow") : QStringLiteral("capture");
    }

    RKLayerEngine engine;
    std::shared_ptr<RKRecordPropertyhandler> style = std::make_shared<RKRecordPropertyhandler>();
    std::shared_ptr<RKFullScreenCreator> creator;
    std::shared_ptr<RKRecordPanelBehavior> behavior;
};

} // namespace

TEST_F(FullScreenChooserTest, TheHighlightFollowsThePointerToAnotherDisplayAtItsFirstMove)
{
    // At the start: the display under the pointer.
    const QRectF leftArea = kLeft.adjusted(1, 1, -1, -1);
    EXPECT_EQ(boundsOf(creator->pendingObject()), leftArea);
    const auto first = creator->pendingObject();
    moveTo(QPointF(700, 300)); // still on the left one: nothing changes
    EXPECT_EQ(creator->pendingObject(), first);

    moveTo(QPointF(801, 300));
    EXPECT_EQ(boundsOf(creator->pendingObject()), kRight.adjusted(1, 1, -1, -1));
    EXPECT_EQ(creator->currentDisplayId(), mServer->displays().at(1).displayID);
    const auto second = creator->pendingObject();
    moveTo(QPointF(1500, 550));
    EXPECT_EQ(creator->pendingObject(), second);
    moveTo(QPointF(799, 550));
    EXPECT_EQ(boundsOf(creator->pendingObject()), leftArea);
    EXPECT_TRUE(engine.objectContainer().isEmpty()); // nothing chosen by moving
}

TEST_F(FullScreenChooserTest, AClickChoosesOneDisplayWithoutKnobsAndItIsNoLongerHighlighted)
{
    moveTo(QPointF(1200, 300));
    click(QPointF(1200, 300));
    ASSERT_EQ(engine.objectContainer().size(), 1);
    const auto chosen = std::dynamic_pointer_cast<RKShapeObject>(engine.objectContainer().first());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(boundsOf(chosen), kRight.adjusted(1, 1, -1, -1));
    EXPECT_EQ(chosen->resizeKnobs(), 0);
    EXPECT_EQ(chosen->rotateKnobs(), 0x10000);
    // The display shows clear through the dimmed overlay with its outline.
    EXPECT_TRUE(chosen->fillComposite());
    EXPECT_FALSE(creator->pendingObject());

    // Moving over to the other display and back: highlighted there, not over the chosen one.
    moveTo(QPointF(400, 300));
    EXPECT_EQ(boundsOf(creator->pendingObject()), kLeft.adjusted(1, 1, -1, -1));
    moveTo(QPointF(1200, 300));
    EXPECT_FALSE(creator->pendingObject());
    EXPECT_EQ(engine.objectContainer().size(), 1);

    // The class's own object for a rectangle is the same.
    const auto made = RKFullScreenCreator::fullscreenObjectForRect(kLeft, {});
    EXPECT_EQ(boundsOf(made), kLeft.adjusted(1, 1, -1, -1));
    EXPECT_EQ(made->resizeKnobs(), 0);
}

TEST_F(FullScreenChooserTest, TheTipHangsBesideThePointerOverADisplayNotChosenYet)
{
    const QString tip = platform::localized(QStringLiteral("RecordInfoPanelToolTip"));
    moveTo(QPointF(400, 400));
    ASSERT_TRUE(panel().isInfoPanelVisible());
    EXPECT_EQ(panel().infoPanelText(), tip);
    EXPECT_EQ(cursorName(), QStringLiteral("capture"));
    const QSizeF size = panel().infoPanelFrame().size();
    struct Case {
        QPointF pointer;
        QPointF corner; // the panel's top-left corner
        int category;
    };
    const Case cases[] = {
        {{400, 400}, {414, 386}, 8},                     // below and to the right
        {{790, 400}, {790 - size.width() - 14, 386}, 2}, // the left display's right edge
        {{200, 10}, {214, 10 + size.height() + 14}, 4},  // its bottom edge: above
        {{1590, 110}, {1590 - size.width() - 14, 110 + size.height() + 14}, 4}, // both, on the right one
        {{805, 400}, {819, 386}, 2}, // no room on the left either: it stays on the right
    };
    for (const Case &c : cases) {
        moveTo(c.pointer);
        const QRectF frame = panel().infoPanelFrame();
        EXPECT_EQ(QPointF(frame.x(), frame.y() + frame.height()),
                  QPointF(std::ceil(c.corner.x()), c.corner.y()))
            << c.pointer.x() << "," << c.pointer.y();
        EXPECT_EQ(behavior->intersectionArea(), c.category) << c.pointer.x() << "," << c.pointer.y();
    }

    // Over the chosen display: the normal cursor and no tip.
    moveTo(QPointF(300, 300));
    click(QPointF(300, 300));
    moveTo(QPointF(310, 300));
    EXPECT_FALSE(panel().isInfoPanelVisible());
    EXPECT_EQ(cursorName(), QStringLiteral("arrow"));
    moveTo(QPointF(1000, 300));
    EXPECT_TRUE(panel().isInfoPanelVisible());
    EXPECT_EQ(cursorName(), QStringLiteral("capture"));
}

TEST_F(FullScreenChooserTest, WithoutKeyboardTipsNoTipShows)
{
    behavior->removeInfoPanel();
    RKCPropertiesHandler::sharedPropertyHandler()->setObject(0, kShowKeyBoardTips);
    moveTo(QPointF(1200, 300));
    moveTo(QPointF(200, 300));
    EXPECT_FALSE(panel().isInfoPanelVisible());
    EXPECT_EQ(boundsOf(creator->pendingObject()), kLeft.adjusted(1, 1, -1, -1)); // the highlight still shows
}
