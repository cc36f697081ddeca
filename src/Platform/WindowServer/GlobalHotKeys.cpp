#include "Platform/WindowServer/GlobalHotKeys.h"

#include "Platform/WindowServer/InputGrab.h"
#include "Platform/WindowServer/InputMonitor.h"
#include "Platform/WindowServer/MacKeyCodes.h"
#include "Platform/WindowServer/WindowServerLogging.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace platform {

namespace {
constexpr uint32_t kNumLockKeysym = 0xff7f;
constexpr uint8_t kBadAccess = 10;
} // namespace

struct GlobalHotKeys::Private {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t *symbols = nullptr;
    uint16_t numLockMask = 0;
    uint8_t inputOpcode = 0;                   // XInput's, when its raw key events are selected
    QHash<uint8_t, uint16_t> modifierKeysDown; // key code -> its state bit, from the raw events
    // The last press a grab reported: its raw event, should it come after it, is the same press.
    uint8_t grabbedKey = 0;
    uint32_t grabbedTime = 0;

    ~Private()
    {
        if (symbols)
            xcb_key_symbols_free(symbols);
        if (connection)
            xcb_disconnect(connection);
    }

    // The modifier bit that Num Lock sets on this keyboard (usually Mod2).
    uint16_t findNumLockMask() const
    {
        xcb_keycode_t *numLock = xcb_key_symbols_get_keycode(symbols, kNumLockKeysym);
        if (!numLock)
            return 0;
        uint16_t mask = 0;
        auto *reply =
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
        if (reply) {
            const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
            const int perModifier = reply->keycodes_per_modifier;
            for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
                for (int i = 0; i < perModifier; ++i) {
                    const xcb_keycode_t code = codes[modifier * perModifier + i];
                    for (const xcb_keycode_t *n = numLock; code && *n; ++n) {
                        if (*n == code)
                            mask = uint16_t(1u << modifier);
                    }
                }
            }
            std::free(reply);
        }
        std::free(numLock);
        return mask;
    }

    uint16_t lockVariant(int i) const
    {
        return uint16_t(((i & 1) ? XCB_MOD_MASK_LOCK : 0) | ((i & 2) ? numLockMask : 0));
    }
};

std::unique_ptr<GlobalHotKeys> GlobalHotKeys::open(const QString &displayName)
{
    auto d = std::make_unique<Private>();
    int screenNumber = 0;
    const QByteArray name = displayName.toLocal8Bit();
    d->connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    if (!d->connection || xcb_connection_has_error(d->connection)) {
        qCWarning(lcWindowServer) << "hot keys: cannot connect to the X display" << displayName;
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(d->connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return nullptr;
    d->root = screens.data->root;
    d->symbols = xcb_key_symbols_alloc(d->connection);
    d->numLockMask = d->findNumLockMask();
    // The raw key events; without XInput 2.1 the hot keys act only while nobody holds the keyboard.
    xcb_connection_t *c = d->connection;
    const xcb_query_extension_reply_t *input = xcb_get_extension_data(c, &xcb_input_id);
    auto *version = input && input->present
                        ? xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr)
                        : nullptr;
    if (version &&
        (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1))) {
        struct {
            xcb_input_event_mask_t head;
            uint32_t mask;
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                    XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
        if (xcb_generic_error_t *error =
                xcb_request_check(c, xcb_input_xi_select_events_checked(c, d->root, 1, &selection.head)))
            std::free(error);
        else
            d->inputOpcode = input->major_opcode;
    }
    std::free(version);
    if (!d->inputOpcode)
        qCWarning(lcWindowServer) << "hot keys: no XInput 2.1; they do not act while a menu is open";
    return std::unique_ptr<GlobalHotKeys>(new GlobalHotKeys(std::move(d)));
}

GlobalHotKeys::GlobalHotKeys(std::unique_ptr<Private> data) : d(std::move(data))
{
    mNotifier = new QSocketNotifier(xcb_get_file_descriptor(d->connection), QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

GlobalHotKeys::~GlobalHotKeys()
{
    unregisterAll();
    xcb_flush(d->connection);
}

GlobalHotKeys::Result GlobalHotKeys::registerHotKey(int id, int macKeyCode, qint64 modifiers)
{
    unregisterHotKey(id);
    const uint32_t keysym = mackeycodes::keysymForKeyCode(macKeyCode);
    xcb_keycode_t *codes = keysym ? xcb_key_symbols_get_keycode(d->symbols, keysym) : nullptr;
    if (!codes || !codes[0]) {
        std::free(codes);
        return Result::UnknownKey;
    }
    Key key;
    key.keycode = codes[0];
    std::free(codes);
    if (modifiers & mackeycodes::kShiftMask)
        key.modifiers |= XCB_MOD_MASK_SHIFT;
    if (modifiers & mackeycodes::kControlMask)
        key.modifiers |= XCB_MOD_MASK_CONTROL;
    if (modifiers & mackeycodes::kOptionMask)
        key.modifiers |= XCB_MOD_MASK_1;
    if (modifiers & mackeycodes::kCommandMask)
        key.modifiers |= XCB_MOD_MASK_4;

    Result result = Result::Registered;
    xcb_void_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
        cookies[i] =
            xcb_grab_key_checked(d->connection, 1, d->root, uint16_t(key.modifiers | d->lockVariant(i)),
                                 key.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    for (auto cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(d->connection, cookie)) {
            if (result == Result::Registered)
                result = error->error_code == kBadAccess ? Result::InUse : Result::Failed;
            std::free(error);
        }
    }
    // Waiting for the answers reads whatever else the server sent meanwhile (a press of a key registered
    // just before among it) into the connection's queue, where the socket's notice never looks: it is
    // read from there once this call is over.
    QMetaObject::invokeMethod(
        this, [this] { readEvents(); }, Qt::QueuedConnection);
    if (result != Result::Registered) {
        // Give back the variants that were taken: a half-grabbed key would work only with some lock keys.
        for (int i = 0; i < 4; ++i)
            xcb_ungrab_key(d->connection, key.keycode, d->root, uint16_t(key.modifiers | d->lockVariant(i)));
        xcb_flush(d->connection);
        return result;
    }
    mKeys.insert(id, key);
    return result;
}

void GlobalHotKeys::unregisterHotKey(int id)
{
    const auto it = mKeys.find(id);
    if (it == mKeys.end())
        return;
    const Key key = *it;
    mKeys.erase(it);
    // Another id may share the combination; it keeps the grab.
    for (const Key &other : std::as_const(mKeys)) {
        if (other.keycode == key.keycode && other.modifiers == key.modifiers)
            return;
    }
    for (int i = 0; i < 4; ++i)
        xcb_ungrab_key(d->connection, key.keycode, d->root, uint16_t(key.modifiers | d->lockVariant(i)));
    xcb_flush(d->connection);
}

GlobalHotKeys::Result GlobalHotKeys::probeHotKey(int macKeyCode, qint64 modifiers)
{
    // An id no caller uses; a held equal combination keeps its grab when the probe lets go.
    constexpr int kProbeId = -1;
    const Result result = registerHotKey(kProbeId, macKeyCode, modifiers);
    unregisterHotKey(kProbeId);
    return result;
}

uint32_t GlobalHotKeys::keysymForKeycode(uint8_t keycode) const
{
    return xcb_key_symbols_get_keysym(d->symbols, keycode, 0);
}

int GlobalHotKeys::macKeyCodeForKeycode(uint8_t keycode) const
{
    const uint32_t keysym = keysymForKeycode(keycode);
    return keysym ? mackeycodes::keyCodeForKeysym(keysym) : -1;
}

void GlobalHotKeys::unregisterAll()
{
    const QList<int> ids = mKeys.keys();
    for (int id : ids)
        unregisterHotKey(id);
}

int GlobalHotKeys::idFor(uint8_t keycode, uint16_t modifiers) const
{
    int found = -1;
    for (auto it = mKeys.cbegin(); it != mKeys.cend(); ++it) {
        if (it->keycode == keycode && it->modifiers == modifiers && (found < 0 || it.key() < found))
            found = it.key();
    }
    return found;
}

bool GlobalHotKeys::trackModifierKey(uint8_t keycode, bool press)
{
    const auto bit = uint16_t(modifierBitForKeysym(keysymForKeycode(keycode)));
    if (!bit)
        return false;
    if (press)
        d->modifierKeysDown.insert(keycode, bit);
    else
        d->modifierKeysDown.remove(keycode);
    return true;
}

int GlobalHotKeys::rawPress(const void *data)
{
    const auto *generic = static_cast<const xcb_ge_generic_event_t *>(data);
    if (!d->inputOpcode || generic->extension != d->inputOpcode)
        return -1;
    const auto *raw = static_cast<const xcb_input_raw_key_press_event_t *>(data);
    const auto keycode = uint8_t(raw->detail);
    const bool press = generic->event_type == XCB_INPUT_RAW_KEY_PRESS;
    if (!press && generic->event_type != XCB_INPUT_RAW_KEY_RELEASE)
        return -1;
    if (trackModifierKey(keycode, press))
        return -1;
    if (!press || (raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) ||
        InputGrab::keyboardHeldByThisProgram() || (keycode == d->grabbedKey && raw->time == d->grabbedTime))
        return -1;
    uint16_t modifiers = 0;
    for (const uint16_t bit : std::as_const(d->modifierKeysDown))
        modifiers |= bit;
    return idFor(keycode, modifiers);
}

void GlobalHotKeys::readEvents()
{
    // A raw press of a hot key waits until the server has answered a request sent after it: by then the
    // grab's own press, if the grab saw the key, has come too, and only one of the two acts.
    int waiting = -1;
    uint8_t waitingKey = 0;
    while (true) {
        xcb_generic_event_t *event = xcb_poll_for_event(d->connection);
        if (!event) {
            if (waiting >= 0)
                emit hotKeyPressed(std::exchange(waiting, -1));
            break;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
            // While a grab of ours holds the keyboard (from a hot key's press to its release) the server
            // sends us the keys themselves and none of their raw events: modifiers let go before the hot
            // key's own key (xdotool lets go in the order pressed) are heard only here, and would
            // otherwise stay held for every key typed after.
            const auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
            const bool modifier = trackModifierKey(key->detail, type == XCB_KEY_PRESS);
            if (type == XCB_KEY_PRESS && !modifier) {
                const uint16_t state = key->state & ~uint16_t(XCB_MOD_MASK_LOCK | d->numLockMask);
                const uint16_t relevant =
                    state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
                if (waiting >= 0 && key->detail == waitingKey)
                    waiting = -1;
                if (const int found = idFor(key->detail, relevant); found >= 0) {
                    d->grabbedKey = key->detail;
                    d->grabbedTime = key->time;
                    emit hotKeyPressed(found);
                }
            }
        } else if (type == XCB_GE_GENERIC) {
            if (const int found = rawPress(event); found >= 0) {
                if (waiting >= 0)
                    emit hotKeyPressed(waiting);
                waiting = found;
                waitingKey = reinterpret_cast<const xcb_input_raw_key_press_event_t *>(event)->detail;
                std::free(
                    xcb_get_input_focus_reply(d->connection, xcb_get_input_focus(d->connection), nullptr));
            }
        } else if (type == XCB_MAPPING_NOTIFY) {
            xcb_refresh_keyboard_mapping(d->symbols, reinterpret_cast<xcb_mapping_notify_event_t *>(event));
        }
        std::free(event);
    }
    if (xcb_connection_has_error(d->connection)) {
        qCWarning(lcWindowServer) << "hot keys: the X connection broke";
        mNotifier->setEnabled(false);
    }
}

} // namespace platform
