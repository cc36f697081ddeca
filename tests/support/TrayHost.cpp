/*
 * Plays the system tray over an XCB connection of its own. Starting it creates the strip window,
 * claims the tray selection and announces it, then ties the connection's socket to the Qt event
 * loop. From there each docking request moves the icon's window into the next slot of the strip,
 * and the count of icons serves as the next slot's index.
 */
#include "support/TrayHost.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {
constexpr int kIconSize = 24;
constexpr int kStripWidth = 240;

// Creates the atom if the server lacks it and waits for the reply; XCB_ATOM_NONE when none comes.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return value;
}
} // namespace

std::unique_ptr<TrayHost> TrayHost::start(const QString &displayName)
{
    std::unique_ptr<TrayHost> host(new TrayHost);
    const QByteArray name = displayName.toLocal8Bit();
    host->mConnection = xcb_connect(name.constData(), nullptr);
    // xcb_connect reports failure through an error state on the connection it returns, which must
    // still be disconnected; the destructor does that on this early return.
    if (!host->mConnection || xcb_connection_has_error(host->mConnection))
        return nullptr;
    xcb_connection_t *c = host->mConnection;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // On a screen 1280 wide the strip starts at x = 1040 and has room for 240 / 24 = 10 icons.
    host->mOrigin = QPoint(screen->width_in_pixels - kStripWidth, 0);
    host->mWindow = xcb_generate_id(c);
    // The values must follow the order of the mask bits: background, override-redirect, events.
    // Override-redirect keeps a window manager from placing or framing the strip.
    const uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, host->mWindow, screen->root, int16_t(host->mOrigin.x()), 0,
                      kStripWidth, kIconSize, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, host->mWindow);
    const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S0");
    host->mOpcode = atom(c, "_NET_SYSTEM_TRAY_OPCODE");
    // Ownership comes before the announcement, so a client that reacts to the message finds the
    // owner in place.
    xcb_set_selection_owner(c, host->mWindow, selection, XCB_CURRENT_TIME);
    // Clients that started before the tray hear of it this way.
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen->root;
    manager.type = atom(c, "MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = host->mWindow;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&manager));
    xcb_flush(c);
    host->mNotifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, host.get());
    connect(host->mNotifier, &QSocketNotifier::activated, host.get(),
            [raw = host.get()] { raw->readEvents(); });
    return host;
}

TrayHost::~TrayHost()
{
    if (mConnection)
        xcb_disconnect(mConnection);
}

QPoint TrayHost::firstIconCentre() const
{
    return mOrigin + QPoint(kIconSize / 2, kIconSize / 2);
}

bool TrayHost::firstIconShown() const
{
    if (!mFirstIcon)
        return false;
    // Viewable means that the icon and all its ancestors are mapped; no reply, as for a destroyed
    // window, counts as not shown.
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        mConnection, xcb_get_window_attributes(mConnection, mFirstIcon), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    return shown;
}

void TrayHost::readEvents()
{
    // Read until the queue is empty: XCB may take several events off the socket at once, and the
    // notifier reports only new data on the socket.
    while (xcb_generic_event_t *event = xcb_poll_for_event(mConnection)) {
        // The top bit marks events sent by a client, as docking requests are; without the mask
        // they would not match.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            // Opcode 0 asks to dock the window in data 2.
            if (message->type == mOpcode && message->data.data32[1] == 0) {
                const xcb_window_t icon = message->data.data32[2];
                // The third icon, with mIcons at 2, goes to x = 48. The count never goes down, so
                // the slot of an icon that leaves is not used again.
                xcb_reparent_window(mConnection, icon, mWindow, int16_t(mIcons * kIconSize), 0);
                const uint32_t size[] = {kIconSize, kIconSize};
                xcb_configure_window(mConnection, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                     size);
                xcb_map_window(mConnection, icon);
                xcb_flush(mConnection);
                if (!mIcons)
                    mFirstIcon = icon;
                ++mIcons;
            }
        }
        free(event);
    }
}

} // namespace testsupport
