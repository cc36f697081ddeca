#include "Platform/WindowServer/InputMonitor.h"
#include "Platform/WindowServer/WindowServer.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <algorithm>
#include <gtest/gtest.h>

using platform::InputEvent;
using Type = platform::InputEvent::Type;

namespace {

constexpr int kEscapeKeycode = 9; // the server's default keyboard map
constexpr int kShiftKeycode = 50;

class InputMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mX = testsupport::XvfbServer::start();
        ASSERT_TRUE(mX);
        mServer = platform::WindowServer::connect(mX->displayName());
        ASSERT_TRUE(mServer);
        mMonitor = platform::InputMonitor::create(mServer, mX->displayName());
        ASSERT_TRUE(mMonitor);
        mMonitor->setHandler([this](const InputEvent &event) { mEvents.push_back(event); });
    }
    // Waits for the events, then for a pointer move made after them: the server delivers in order, so a
    // second delivery of any of them would have come before that move.
    std::vector<InputEvent> collect(size_t count)
    {
        testsupport::spinUntil([&] { return mEvents.size() >= count; }, 3000);
        const QPoint marker(mMarkers++ % 2, 599);
        mX->movePointer(marker);
        testsupport::spinUntil(
            [&] {
                return std::ranges::any_of(
                    mEvents, [&](const InputEvent &event) { return event.location == QPointF(marker); });
            },
            3000);
        std::vector<InputEvent> events;
        for (const InputEvent &event : mEvents) {
            if (event.location == QPointF(marker))
                break;
            events.push_back(event);
        }
        mEvents.clear();
        return events;
    }

    std::unique_ptr<testsupport::XvfbServer> mX;
    std::shared_ptr<platform::WindowServer> mServer;
    std::unique_ptr<platform::InputMonitor> mMonitor;
    std::vector<InputEvent> mEvents;
    int mMarkers = 0;
};

} // namespace

TEST_F(InputMonitorTest, EachPointerEventArrivesOnceWithItsPlace)
{
    mX->movePointer(QPoint(200, 100));
    std::vector<InputEvent> events = collect(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, Type::MouseMoved);
    EXPECT_EQ(events[0].location, QPointF(200, 100));

    mX->pressButton(1, true);
    mX->movePointer(QPoint(220, 130));
    mX->pressButton(1, false);
    mX->pressButton(4, true);
    mX->pressButton(4, false);
    events = collect(4);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, Type::MouseDown);
    EXPECT_EQ(events[0].button, 1);
    EXPECT_EQ(events[1].type, Type::MouseDragged);
    EXPECT_EQ(events[1].location, QPointF(220, 130));
    EXPECT_EQ(events[2].type, Type::MouseUp);
    EXPECT_EQ(events[3].type, Type::Scroll);
}

// Keys arrive also while another program holds the keyboard; modifiers arrive as flag changes.
TEST_F(InputMonitorTest, KeysAndModifiersArriveOnceEvenDuringAGrab)
{
    ASSERT_TRUE(mX->grabKeyboard());
    mX->pressKey(kShiftKeycode, true);
    mX->pressKey(kEscapeKeycode, true);
    mX->pressKey(kEscapeKeycode, false);
    mX->pressKey(kShiftKeycode, false);
    const std::vector<InputEvent> events = collect(4);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, Type::FlagsChanged);
    EXPECT_EQ(events[1].type, Type::KeyDown);
    EXPECT_EQ(events[1].keysym, 0xff1bu);    // Escape
    EXPECT_EQ(events[1].modifiers & 1u, 1u); // with Shift held
    EXPECT_EQ(events[2].type, Type::KeyUp);
    EXPECT_EQ(events[3].type, Type::FlagsChanged);
    mX->ungrabKeyboard();
}

// A pointer put somewhere by a warp, as `xdotool mousemove` or a remote-control tool puts it: no device
// moved, so no raw event says so, and yet the place is where the pointer is.
TEST_F(InputMonitorTest, APointerWarpedThereIsFollowedAndADragWithWarpsReachesItsEnd)
{
    mMonitor->setFollowsPointerPosition(true);
    mX->movePointer(QPoint(10, 10));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mEvents.empty(); }, 3000));
    mEvents.clear();

    mX->warpPointer(QPoint(300, 200));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return !mEvents.empty() && mEvents.back().location == QPointF(300, 200); }, 3000));
    EXPECT_EQ(mEvents.back().type, Type::MouseMoved);
    mEvents.clear();

    // Pressed where it was warped to, warped on with the button down, released there.
    const auto arrived = [&](Type type) {
        return testsupport::spinUntil(
            [&] { return std::ranges::any_of(mEvents, [&](const InputEvent &e) { return e.type == type; }); },
            3000);
    };
    mX->warpPointer(QPoint(100, 100));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return !mEvents.empty() && mEvents.back().location == QPointF(100, 100); }, 3000));
    mX->pressButton(1, true);
    ASSERT_TRUE(arrived(Type::MouseDown));
    mX->warpPointer(QPoint(400, 350));
    ASSERT_TRUE(arrived(Type::MouseDragged));
    mX->pressButton(1, false);
    ASSERT_TRUE(arrived(Type::MouseUp));
    const auto down =
        std::ranges::find_if(mEvents, [](const InputEvent &e) { return e.type == Type::MouseDown; });
    ASSERT_NE(down, mEvents.end());
    EXPECT_EQ(down->location, QPointF(100, 100));
    const auto dragged = std::ranges::find_if(
        down, mEvents.end(), [](const InputEvent &e) { return e.type == Type::MouseDragged; });
    ASSERT_NE(dragged, mEvents.end()) << "no drag between the press and the release";
    EXPECT_EQ(dragged->location, QPointF(400, 350));
    EXPECT_EQ(dragged->button, 1);
    EXPECT_EQ(mEvents.back().type, Type::MouseUp);
    EXPECT_EQ(mEvents.back().location, QPointF(400, 350));
}
