#include "support/KeyboardPresser.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <vector>

namespace testsupport {

bool pressKeys(const QString &displayName, std::initializer_list<uint32_t> keysyms)
{
    xcb_connection_t *connection = xcb_connect(displayName.toLocal8Bit().constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection))
        return false;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    std::vector<xcb_keycode_t> codes;
    bool found = true;
    for (uint32_t keysym : keysyms) {
        xcb_keycode_t *code = xcb_key_symbols_get_keycode(symbols, keysym);
        if (code && code[0])
            codes.push_back(code[0]);
        else
            found = false;
        std::free(code);
    }
    if (found) {
        for (xcb_keycode_t code : codes)
            xcb_test_fake_input(connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            xcb_test_fake_input(connection, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(connection);
    return found;
}

} // namespace testsupport
