#include "Platform/WindowServer/InputMonitor.h"

#include "Platform/WindowServer/WindowServer.h"
#include "Platform/WindowServer/WindowServerLogging.h"
#include "Platform/WindowServer/XcbConnection.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

namespace platform {

namespace {

bool isModifierSymbol(uint32_t keysym)
{
    // Shift, Control, Caps Lock, Meta, Alt, Super and Hyper, left and right (0xffe1 to 0xffee).
    return (keysym >= 0xffe1 && keysym <= 0xffee) || keysym == 0xfe03; // and ISO level 3 shift
}

} // namespace

uint32_t modifierBitForKeysym(uint32_t keysym)
{
    switch (keysym) {
    case 0xffe1: // Shift_L
    case 0xffe2: // Shift_R
        return 1;
    case 0xffe3: // Control_L
    case 0xffe4: // Control_R
        return 4;
    case 0xffe7: // Meta_L
    case 0xffe8: // Meta_R
    case 0xffe9: // Alt_L
    case 0xffea: // Alt_R
        return 8;
    case 0xffeb: // Super_L
    case 0xffec: // Super_R
    case 0xffed: // Hyper_L
    case 0xffee: // Hyper_R
        return 64;
    default:
        return 0;
    }
}

std::unique_ptr<InputMonitor> InputMonitor::create()
{
    std::shared_ptr<WindowServer> server = WindowServer::shared();
    return server ? create(server, server->displayName()) : nullptr;
}

std::unique_ptr<InputMonitor> InputMonitor::create(std::shared_ptr<WindowServer> server,
                                                   const QString &displayName)
{
    std::unique_ptr<XcbConnection> connection = XcbConnection::open(displayName);
    if (!connection || !server)
        return nullptr;
    xcb_connection_t *c = connection->raw();
    const xcb_query_extension_reply_t *input = xcb_get_extension_data(c, &xcb_input_id);
    if (!input || !input->present)
        return nullptr;
    XcbReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version || version->major_version < 2 ||
        (version->major_version == 2 && version->minor_version < 1)) {
        qCWarning(lcWindowServer) << "the X server has no XInput 2.1: no input monitor";
        return nullptr;
    }
    // Raw events of the master devices only: each physical event once, and also during grabs.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                    XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    if (connection->failed(xcb_input_xi_select_events_checked(c, connection->root(), 1, &selection.head),
                           "XISelectEvents"))
        return nullptr;

    std::unique_ptr<InputMonitor> monitor(new InputMonitor);
    monitor->mServer = std::move(server);
    monitor->mOpcode = input->major_opcode;
    monitor->mKeySymbols = xcb_key_symbols_alloc(c);
    monitor->mNotifier =
        new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, monitor.get());
    InputMonitor *raw = monitor.get();
    QObject::connect(monitor->mNotifier, &QSocketNotifier::activated, raw, [raw] { raw->dispatchPending(); });
    monitor->mConnection = std::move(connection);
    return monitor;
}

InputMonitor::~InputMonitor()
{
    if (mKeySymbols)
        xcb_key_symbols_free(static_cast<xcb_key_symbols_t *>(mKeySymbols));
}

void InputMonitor::setFollowsPointerPosition(bool follows)
{
    if (!follows) {
        // Perhaps from inside the timer's own look: it goes once that has returned.
        if (mPointerTimer)
            std::exchange(mPointerTimer, nullptr)->deleteLater();
        return;
    }
    if (mPointerTimer)
        return;
    constexpr int kPointerLookIntervalMs = 16;
    mPointerTimer = new QTimer(this);
    mPointerTimer->setInterval(kPointerLookIntervalMs);
    connect(mPointerTimer, &QTimer::timeout, this, [this] {
        // Asked on the monitor's own connection: the events sent before the answer are in before it, and
        // are handled first, so a look never reports a move ahead of a press that came before it.
        xcb_connection_t *c = mConnection->raw();
        XcbReply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, mConnection->root()), nullptr));
        const QPointer<InputMonitor> alive(this);
        dispatchPending();
        if (alive && pointer && mPointerTimer)
            followPointer(mServer->geometry().rootToDisplay(QPointF(pointer->root_x, pointer->root_y)),
                          mLastTime);
    });
    mPointerTimer->start();
}

void InputMonitor::followPointer(QPointF location, uint32_t time)
{
    if (!mHasLocation) {
        mHasLocation = true;
        mLastLocation = location;
        return;
    }
    if (location == mLastLocation)
        return;
    InputEvent moved;
    moved.type = mButtonsDown ? InputEvent::Type::MouseDragged : InputEvent::Type::MouseMoved;
    moved.button = (mButtonsDown & 2) ? 1 : (mButtonsDown & 8) ? 3 : (mButtonsDown & 4) ? 2 : 0;
    moved.location = location;
    moved.time = time;
    deliver(moved);
}

void InputMonitor::dispatchPending()
{
    // A handler may end the monitoring, and whatever handles events before it returns may delete the
    // monitor: the events still waiting then go with it.
    const QPointer<InputMonitor> alive(this);
    xcb_connection_t *c = mConnection->raw();
    while (alive) {
        XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(c));
        if (!event)
            break;
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC)
            handle(event.get());
    }
}

void InputMonitor::handle(const void *data)
{
    const auto *generic = static_cast<const xcb_ge_generic_event_t *>(data);
    if (generic->extension != mOpcode)
        return;
    const auto *raw = static_cast<const xcb_input_raw_button_press_event_t *>(data);
    InputEvent event;
    event.time = raw->time;
    // Raw events carry no position: it is read as it is now. The modifiers follow the raw key events
    // themselves, since the server's state may already be further on.
    XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(
        mServer->connection().raw(),
        xcb_query_pointer(mServer->connection().raw(), mServer->connection().root()), nullptr));
    if (pointer)
        event.location = mServer->geometry().rootToDisplay(QPointF(pointer->root_x, pointer->root_y));
    switch (generic->event_type) {
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE: {
        const bool press = generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS;
        event.button = int(raw->detail);
        if (event.button >= 4 && event.button <= 7) {
            if (!press)
                return;
            event.type = InputEvent::Type::Scroll;
        } else {
            event.type = press ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp;
            if (event.button >= 1 && event.button <= 3) {
                if (press)
                    mButtonsDown |= 1u << event.button;
                else
                    mButtonsDown &= ~(1u << event.button);
            }
        }
        break;
    }
    case XCB_INPUT_RAW_MOTION:
        event.type = mButtonsDown ? InputEvent::Type::MouseDragged : InputEvent::Type::MouseMoved;
        event.button = (mButtonsDown & 2) ? 1 : (mButtonsDown & 8) ? 3 : (mButtonsDown & 4) ? 2 : 0;
        break;
    case XCB_INPUT_RAW_KEY_PRESS:
    case XCB_INPUT_RAW_KEY_RELEASE: {
        const bool press = generic->event_type == XCB_INPUT_RAW_KEY_PRESS;
        event.keycode = raw->detail;
        event.keysym = xcb_key_symbols_get_keysym(static_cast<xcb_key_symbols_t *>(mKeySymbols),
                                                  xcb_keycode_t(raw->detail), 0);
        event.type = isModifierSymbol(event.keysym) ? InputEvent::Type::FlagsChanged
                     : press                        ? InputEvent::Type::KeyDown
                                                    : InputEvent::Type::KeyUp;
        if (const uint32_t bit = modifierBitForKeysym(event.keysym)) {
            // Left and right keys of one modifier are counted apart: the bit goes when both are up.
            const int side = (event.keysym & 1) ? 0 : 1;
            mModifierKeysDown[bit][side] = press;
            mModifiers = press ? (mModifiers | bit)
                               : (mModifierKeysDown[bit][1 - side] ? mModifiers : (mModifiers & ~bit));
        }
        break;
    }
    default:
        return;
    }
    deliver(event);
}

void InputMonitor::deliver(InputEvent event)
{
    event.modifiers = mModifiers;
    mHasLocation = true;
    mLastLocation = event.location;
    mLastTime = event.time;
    // Called through a copy: what the handler does may handle events again and set another handler,
    // which must not destroy the one still running.
    if (const std::function<void(const InputEvent &)> handler = mHandler)
        handler(event);
}

} // namespace platform
