/*
 * Checks display geometry against a virtual X server whose monitors each test lays out. The
 * fixture starts the server and makes it the shared window server, which the utilities then read.
 * Two coordinate systems meet here: display space starts at the main display's top left with y
 * down, and screen space at its bottom left with y up. The tests cover one display, two displays,
 * a mirror, the cursor and the case without a window server.
 */
#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Capture/RKScreenUtility.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

using testsupport::XvfbServer;

namespace {

// A desktop of its own, its monitors as given, made the program's window server.
class DisplayGeometryFixture : public ::testing::Test {
protected:
    // An empty monitor list leaves the server with its one default screen. The shared server has
    // to be set before a test builds its utility. A failed assertion here leaves this helper but
    // does not by itself stop the calling test.
    void start(QSize size, const QList<XvfbServer::Monitor> &monitors)
    {
        mX = XvfbServer::start({size, true});
        ASSERT_TRUE(mX);
        if (!monitors.isEmpty()) {
            ASSERT_TRUE(mX->setMonitors(monitors));
        }
        platform::WindowServer::setShared(platform::WindowServer::connect(mX->displayName()));
        ASSERT_TRUE(platform::WindowServer::shared());
    }
    // The shared window server is process-wide, so it is cleared for the next test, and this
    // happens before the fixture's member that holds the X server is destroyed.
    void TearDown() override { platform::WindowServer::setShared(nullptr); }

    std::unique_ptr<XvfbServer> mX;
};

} // namespace

TEST_F(DisplayGeometryFixture, OneDisplayIsNotSeveralScreens)
{
    start(QSize(1024, 768), {});
    const RKMultipleScreenCaptureUtility utility;
    EXPECT_EQ(utility.onlineDisplayCount(), 1u);
    EXPECT_FALSE(utility.checkForMultipleDisplays());
    EXPECT_FALSE(utility.areMultipleScreensConnected());
    EXPECT_EQ(utility.mainDisplayFrame(), QRectF(0, 0, 1024, 768));
    EXPECT_EQ(utility.unionDisplayRect(), QRectF(0, 0, 1024, 768));
    // Flipping mirrors y in the main display's height: 768 - 8 = 760, with x unchanged.
    EXPECT_EQ(RKMultipleScreenCaptureUtility::flipTransform().map(QPointF(10, 8)), QPointF(10, 760));
}

// Main display on the right at the root's top; the second one to its left, lower by 300 pixels and
// 600 high, so the union of the screens starts left of and below the main display.
TEST_F(DisplayGeometryFixture, TwoDisplaysGiveTheirBoundsUnionAndTransforms)
{
    // Root coordinates put the main display at x 1280, so the left one lands at -1280 once the
    // main display is the origin.
    start(QSize(2560, 900), {{QStringLiteral("left"), QRect(0, 300, 1280, 600), false},
                             {QStringLiteral("main"), QRect(1280, 0, 1280, 800), true}});
    const RKMultipleScreenCaptureUtility utility;
    uint32_t ids[8] = {};
    uint32_t count = 0;
    ASSERT_EQ(utility.getAttachedDisplays(ids, &count), 0);
    ASSERT_EQ(count, 2u);
    // The main display comes first in the list although it was declared second, and the rest of
    // the test depends on that order.
    const uint32_t mainID = ids[0];
    const uint32_t leftID = ids[1];
    EXPECT_TRUE(utility.checkForMultipleDisplays());
    EXPECT_TRUE(utility.areMultipleScreensConnected());

    EXPECT_EQ(utility.mainDisplayFrame(), QRectF(0, 0, 1280, 800));
    EXPECT_EQ(utility.getDisplayBounds(mainID), QRectF(0, 0, 1280, 800));
    // The left display's lower edge is at 300 + 600 = 900 in display space, and the main display
    // is 800 high, so its screen space y is 800 - 900 = -100.
    EXPECT_EQ(utility.getDisplayBounds(leftID), QRectF(-1280, -100, 1280, 600)); // screen space
    const QRectF u = utility.unionDisplayRect();
    EXPECT_EQ(u, QRectF(-1280, -100, 2560, 900));
    EXPECT_EQ(RKMultipleScreenCaptureUtility::screentRect(), u);
    // The same union in display space: its top is the main display's top, so y is 0 here where
    // screen space has -100.
    EXPECT_EQ(utility.unionRectInGlobalCoordinates(), QRectF(-1280, 0, 2560, 900));
    // Just the size counts. The origin (5, 5) matches neither display, yet 1280 by 600 is the left
    // one's size.
    EXPECT_TRUE(utility.isEqualToScreen(QRectF(5, 5, 1280, 600)));
    EXPECT_FALSE(utility.isEqualToScreen(QRectF(5, 5, 1000, 600)));

    struct PointCase {
        QPointF point; // display space
        uint32_t expected;
    };
    // The left display covers x -1280 to 0 and y 300 to 900. A point on the shared edge at x 0
    // belongs to the main display, and a point on no display falls back to the main one.
    const PointCase points[] = {
        {{10, 10}, mainID},     {{-10, 310}, leftID},
        {{-10, 10}, mainID}, // above the left display: none, main
        {{5000, 5000}, mainID}, {{0, 300}, mainID},
    };
    for (const PointCase &c : points)
        EXPECT_EQ(utility.getDisplayIDAtPoint(c.point), c.expected) << c.point.x() << "," << c.point.y();
    // The rectangle runs from x -20 to 20 and y 290 to 330, so it overlaps both displays.
    ASSERT_EQ(utility.getDisplayAtRect(QRectF(-20, 290, 40, 40), ids, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(utility.getDisplayIDforDisplayAtIndex(1), leftID);
    // An index past the end gives 0 rather than an error.
    EXPECT_EQ(utility.getDisplayIDforDisplayAtIndex(2), 0u);

    // Overlay space and back.
    const QPointF start(123, 456);
    EXPECT_EQ(utility.localTransform().map(utility.globalTransform().map(start)), start);
    EXPECT_EQ(utility.translateTransform().map(QPointF(7, 9)), utility.localTransform().map(QPointF(7, 9)));
    // The overlay's origin is the union's corner, so the main display moves to (1280, 100) within
    // it.
    EXPECT_EQ(utility.transformRectToView(utility.mainDisplayFrame()), QRectF(-u.x(), -u.y(), 1280, 800));
    // The view's origin maps to (-1280, 900) in display space, the lower left corner of the left
    // display.
    EXPECT_EQ(utility.transformRectFromView(QRectF(0, 0, 50, 40)).topLeft(), QPointF(u.x(), 800 - u.y()));

    // Screen-space display rectangle of a point on the left display.
    EXPECT_EQ(RKScreenUtility::getDisplayRectInScreenCoordinatesForPoint(QPointF(-100, 0)),
              QRectF(-1280, -100, 1280, 600));
    EXPECT_EQ(RKScreenUtility::getDisplayRectInScreenCoordinatesForPoint(QPointF(100, 700)),
              QRectF(0, 0, 1280, 800));

    // A mouse event keeps all but its place.
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 20), QPointF(10, 20), QPointF(10, 20),
                      Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    // The constructor used above takes no timestamp, so it is set separately, with a value that a
    // freshly made event would hardly have by chance.
    event.setTimestamp(4242);
    const std::unique_ptr<QMouseEvent> moved = utility.transformEvent(event);
    EXPECT_EQ(moved->position(), utility.globalTransform().map(QPointF(10, 20)));
    EXPECT_EQ(moved->type(), QEvent::MouseButtonPress);
    EXPECT_EQ(moved->modifiers(), Qt::ShiftModifier);
    EXPECT_EQ(moved->timestamp(), 4242u);
}

// Both monitors share one rectangle. They count as two online displays, but mirrors add no area,
// so areMultipleScreensConnected says no while checkForMultipleDisplays, which goes by the count,
// says yes.
TEST_F(DisplayGeometryFixture, AMirrorOfTheMainDisplayIsNotASecondScreen)
{
    start(QSize(1280, 800), {{QStringLiteral("main"), QRect(0, 0, 1280, 800), true},
                             {QStringLiteral("mirror"), QRect(0, 0, 1280, 800), false}});
    const RKMultipleScreenCaptureUtility utility;
    EXPECT_EQ(utility.onlineDisplayCount(), 2u);
    EXPECT_TRUE(utility.checkForMultipleDisplays());
    EXPECT_FALSE(utility.areMultipleScreensConnected());
    EXPECT_EQ(utility.unionDisplayRect(), QRectF(0, 0, 1280, 800));
}

TEST_F(DisplayGeometryFixture, TheCursorRectangleHoldsThePointerAndThePictureSize)
{
    start(QSize(1024, 768), {});
    mX->movePointer(QPoint(100, 68));
    QRectF rect;
    QPointF hotSpot;
    const QImage cursor = RKMultipleScreenCaptureUtility::getGlobalCursor(&rect, &hotSpot);
    ASSERT_FALSE(cursor.isNull());
    // The pointer is at root y 68, so screen space gives 768 - 68 = 700. The rectangle starts at
    // the pointer itself, and the hot spot is returned separately.
    EXPECT_EQ(rect.topLeft(), QPointF(100, 700));
    EXPECT_EQ(rect.size(), QSizeF(cursor.size()));
    EXPECT_TRUE(QRectF(QPointF(), rect.size()).contains(hotSpot));
}

// A plain test without the fixture, since no X server is wanted. The shared window server is
// cleared first and the utility gets a null one as well.
TEST(RKMultipleScreenCaptureUtilityTest, WithoutAWindowServerTheListsCannotBeRead)
{
    platform::WindowServer::setShared(nullptr);
    const RKMultipleScreenCaptureUtility utility(nullptr);
    // A starting value other than 0 shows that the failing call resets the count itself.
    uint32_t count = 7;
    EXPECT_NE(utility.getAttachedDisplays(nullptr, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(utility.onlineDisplayCount(), 0u);
    EXPECT_FALSE(utility.areMultipleScreensConnected());
    EXPECT_EQ(utility.unionDisplayRect(), QRectF(0, 0, 0, 0));
}
