#pragma once

#include <QObject>
#include <QPointF>
#include <array>
#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace platform {

class WindowServer;
class XcbConnection;

// The state bit (as in InputEvent::modifiers) a modifier key's keysym sets; 0 for other keys and for the
// locking ones.
uint32_t modifierBitForKeysym(uint32_t keysym);

// One input event as the monitor reports it. Location in display space; modifiers as X's state bits
// (Shift 1, Lock 2, Control 4, Mod1 (Alt) 8, Mod4 (Super) 64); keysym is the key's symbol on its first
// level, 0 for pointer events.
struct InputEvent {
    enum class Type { MouseDown, MouseUp, MouseMoved, MouseDragged, KeyDown, KeyUp, FlagsChanged, Scroll };
    Type type = Type::MouseMoved;
    int button = 0; // 1 left, 2 middle, 3 right, 4 to 7 the wheel
    uint32_t keycode = 0;
    uint32_t keysym = 0;
    uint32_t modifiers = 0;
    QPointF location;
    uint32_t time = 0;
};

// Every pointer and key event of the desktop, whichever program it goes to and also while a grab holds
// the input: XInput 2 raw events of the master devices, so each event is reported once. Runs on the
// thread that creates it (the main thread), through the Qt event loop.
class InputMonitor : public QObject {
    Q_OBJECT
public:
    // Null when the X server has no XInput 2.2 or cannot be reached.
    static std::unique_ptr<InputMonitor> create(std::shared_ptr<WindowServer> server,
                                                const QString &displayName);
    static std::unique_ptr<InputMonitor> create(); // on the program's window server's display
    ~InputMonitor() override;

    void setHandler(std::function<void(const InputEvent &)> handler) { mHandler = std::move(handler); }

    // Reports the pointer's moves also when no device moved it: a warp (xdotool mousemove, remote
    // control, accessibility tools) makes no raw event. The pointer's place is then looked at about 60
    // times a second, and a change no event told of is reported as a move (or a drag while a button is
    // down).
    void setFollowsPointerPosition(bool follows);

    // Hands over what the server has sent so far (the socket notifier does this by itself).
    void dispatchPending();

private:
    InputMonitor() = default;
    void handle(const void *event);
    void deliver(InputEvent event);
    // A move to where the pointer is now, when that is not where the last event left it.
    void followPointer(QPointF location, uint32_t time);

    std::shared_ptr<WindowServer> mServer;
    std::unique_ptr<XcbConnection> mConnection;
    QSocketNotifier *mNotifier = nullptr;
    uint8_t mOpcode = 0;
    void *mKeySymbols = nullptr;
    uint32_t mButtonsDown = 0;
    uint32_t mModifiers = 0;
    std::map<uint32_t, std::array<bool, 2>> mModifierKeysDown;
    QTimer *mPointerTimer = nullptr;
    bool mHasLocation = false;
    QPointF mLastLocation;
    uint32_t mLastTime = 0;
    std::function<void(const InputEvent &)> mHandler;
};

} // namespace platform
