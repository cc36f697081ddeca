#include "Helper/VideoRecorder/RKGlobalEventHandler.h"
#include "Helper/HelperScreenFixture.h"
#include "support/TestSupport.h"

namespace {

// Records what it hears, by operation.
class RecordingObserver : public RKCaptureWindowDelegate {
public:
    std::vector<std::pair<QString, RKEvent>> heard;

    void mouseDown(const RKEvent &event) override { heard.emplace_back(QStringLiteral("down"), event); }
    void mouseUp(const RKEvent &event) override { heard.emplace_back(QStringLiteral("up"), event); }
    void mouseMoved(const RKEvent &event) override { heard.emplace_back(QStringLiteral("moved"), event); }
    void mouseDragged(const RKEvent &event) override { heard.emplace_back(QStringLiteral("dragged"), event); }
    void keyDown(const RKEvent &event) override { heard.emplace_back(QStringLiteral("keyDown"), event); }
    void keyUp(const RKEvent &event) override { heard.emplace_back(QStringLiteral("keyUp"), event); }
    void flagsChanged(const RKEvent &event) override { heard.emplace_back(QStringLiteral("flags"), event); }
    void rightMouseDown(const RKEvent &event) override { heard.emplace_back(QStringLiteral("right"), event); }

    QStringList names() const
    {
        QStringList list;
        for (const auto &entry : heard)
            list.append(entry.first);
        return list;
    }
};

constexpr int kEscapeKeycode = 9;
constexpr int kAltKeycode = 64;
constexpr uint64_t kCaptureMask = 7270; // the overlay's: left down, up, moved, dragged, keys and flags

class RKGlobalEventHandlerTest : public HelperScreenFixture {
protected:
    // Lets every event arrive, and a little more, so a second delivery would show.
    void settle(RecordingObserver &observer, size_t count)
    {
        testsupport::spinUntil([&] { return observer.heard.size() >= count; }, 3000);
        // Moves are found by looking at the pointer now and then, keys and buttons come as events, in no
        // order between them: no later event marks the end of both, so a time is the only witness.
        testsupport::spinUntil([] { return false; }, 100);
    }
};

} // namespace

TEST_F(RKGlobalEventHandlerTest, TheOverlaysEventsReachTheObserverOnceInScreenSpace)
{
    start(QSize(1280, 800));
    RecordingObserver observer;
    RKGlobalEventHandler handler;
    handler.addObserver(&observer, kCaptureMask);

    // The pointer's place is read when an event is handled, so each move is handled before the next, as
    // a hand moves.
    mX->movePointer(QPoint(100, 200));
    settle(observer, 1);
    mX->pressButton(1, true);
    mX->movePointer(QPoint(150, 250));
    settle(observer, 3);
    mX->pressButton(1, false);
    mX->pressButton(3, true); // right button: not the overlay's
    mX->pressButton(3, false);
    mX->pressKey(kAltKeycode, true);
    mX->pressKey(kEscapeKeycode, true);
    mX->pressKey(kEscapeKeycode, false);
    mX->pressKey(kAltKeycode, false);
    settle(observer, 8);
    EXPECT_EQ(observer.names(),
              (QStringList{"moved", "down", "dragged", "up", "flags", "keyDown", "keyUp", "flags"}));
    ASSERT_EQ(observer.heard.size(), 8u);
    EXPECT_EQ(observer.heard[0].second.locationInWindow(), QPointF(100, 600)); // y up from the bottom
    EXPECT_EQ(observer.heard[2].second.locationInWindow(), QPointF(150, 550));
    EXPECT_EQ(observer.heard[5].second.keyCode(), kEscapeKeyCode);
    EXPECT_TRUE(observer.heard[5].second.hasModifier(kAlternateKeyMask));
    EXPECT_FALSE(observer.heard[7].second.hasModifier(kAlternateKeyMask));
}

TEST_F(RKGlobalEventHandlerTest, SwitchesMasksAndRemovalStopDeliveries)
{
    start(QSize(1280, 800));
    RecordingObserver observer;
    RKGlobalEventHandler handler;
    EXPECT_FALSE(handler.disableMouseEvents());
    EXPECT_FALSE(handler.disableMouseMovedEvents());
    handler.addObserver(&observer, kCaptureMask);

    handler.setDisableMouseMovedEvents(true);
    mX->movePointer(QPoint(10, 10));
    mX->pressButton(1, true);
    mX->pressButton(1, false);
    settle(observer, 2);
    EXPECT_EQ(observer.names(), (QStringList{"down", "up"}));

    observer.heard.clear();
    handler.setDisableMouseEvents(true);
    mX->pressButton(1, true);
    mX->pressButton(1, false);
    mX->pressKey(kEscapeKeycode, true);
    mX->pressKey(kEscapeKeycode, false);
    settle(observer, 2);
    EXPECT_EQ(observer.names(), (QStringList{"keyDown", "keyUp"}));

    // A mask of mouse moves only.
    observer.heard.clear();
    handler.setDisableMouseEvents(false);
    handler.setDisableMouseMovedEvents(false);
    handler.addObserver(&observer, RKGlobalEventHandler::kMouseMovedMask);
    mX->pressKey(kEscapeKeycode, true);
    mX->pressKey(kEscapeKeycode, false);
    mX->movePointer(QPoint(20, 20));
    settle(observer, 1);
    EXPECT_EQ(observer.names(), (QStringList{"moved"}));

    observer.heard.clear();
    handler.removeObserver(&observer, RKGlobalEventHandler::kMouseMovedMask);
    mX->movePointer(QPoint(30, 30));
    settle(observer, 1);
    EXPECT_TRUE(observer.heard.empty());
}
