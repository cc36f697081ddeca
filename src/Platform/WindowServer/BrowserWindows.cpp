/*
 * Finds a browser window by its class, asks for it to be activated, tells whether it has the input
 * focus, and sends key strokes. Each function fetches the shared window server anew and gives up
 * when there is none. pressKeys names no window: the keys go wherever the focus lies, so a caller
 * has to activate the window and see holdsTheKeys turn true first.
 */
#include "Platform/WindowServer/BrowserWindows.h"

#include "Platform/WindowServer/WindowServer.h"
#include "Platform/WindowServer/WindowServerLogging.h"
#include "Platform/WindowServer/XcbConnection.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <vector>

namespace platform::BrowserWindows {

std::optional<WindowInfo> frontmostWindowOfClasses(const QStringList &classes)
{
    const std::shared_ptr<WindowServer> server = WindowServer::shared();
    if (!server)
        return std::nullopt;
    // The first match wins, so the order of windowList decides which window counts as frontmost.
    // Menus and override-redirect windows are passed over even when their class matches.
    for (const WindowInfo &window : server->windowList(kWindowListOptionOnScreenOnly))
        if (!window.isMenu && !window.isOverrideRedirect &&
            classes.contains(window.ownerName, Qt::CaseInsensitive))
            return window;
    return std::nullopt;
}

bool activateWindow(WindowID window)
{
    const std::shared_ptr<WindowServer> server = WindowServer::shared();
    if (!server)
        return false;
    XcbConnection &x = server->connection();
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = x.atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // asked for by the person, through a pager-like tool
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Window managers listen on the root window with these event masks, so the message goes there
    // and not to the window. Success means only that the X server took the message; the window
    // manager may still act later or not at all.
    const xcb_void_cookie_t cookie = xcb_send_event_checked(
        x.raw(), 0, x.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
    return !x.failed(cookie, "activate a window");
}

bool holdsTheKeys(WindowID window)
{
    const std::shared_ptr<WindowServer> server = WindowServer::shared();
    if (!server)
        return false;
    xcb_connection_t *c = server->connection().raw();
    xcb_get_input_focus_reply_t *focused = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    xcb_window_t at = focused ? focused->focus : xcb_window_t(XCB_NONE);
    std::free(focused);
    // The focus may lie on a window inside the browser's own; up from there until the root.
    for (int depth = 0; at != XCB_NONE && at != XCB_INPUT_FOCUS_POINTER_ROOT && depth < 32; ++depth) {
        if (at == xcb_window_t(window))
            return true;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, at), nullptr);
        const xcb_window_t parent = tree && tree->root != at ? tree->parent : xcb_window_t(XCB_NONE);
        std::free(tree);
        at = parent;
    }
    return false;
}

bool pressKeys(std::initializer_list<uint32_t> keysyms)
{
    const std::shared_ptr<WindowServer> server = WindowServer::shared();
    if (!server)
        return false;
    xcb_connection_t *c = server->connection().raw();
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    if (!symbols)
        return false;
    std::vector<xcb_keycode_t> codes;
    // All keysyms are turned into key codes before anything is pressed, so an unknown one leaves
    // no key held down. Only the key is looked up, not the modifiers its symbol needs; Shift must
    // be in the list itself.
    for (uint32_t keysym : keysyms) {
        xcb_keycode_t *found = xcb_key_symbols_get_keycode(symbols, keysym);
        if (!found || *found == XCB_NO_SYMBOL) {
            std::free(found);
            xcb_key_symbols_free(symbols);
            qCWarning(lcWindowServer) << "no key for keysym" << Qt::hex << keysym;
            return false;
        }
        codes.push_back(*found);
        std::free(found);
    }
    xcb_key_symbols_free(symbols);
    for (xcb_keycode_t code : codes)
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // Control and L are sent as Control down, L down, L up, Control up, so the modifier covers the
    // whole stroke.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        xcb_test_fake_input(c, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
    return true;
}

} // namespace platform::BrowserWindows
