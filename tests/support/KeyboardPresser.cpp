/*
 * Drives the keyboard and pointer of an X server through the XTEST extension, so that programs on
 * that display see input as if from real devices, and asks the server about grabs by trying to
 * take them. No connection is kept between calls: each piece of work connects to the named display
 * and disconnects again, so what carries over lives in the server, such as a button held down or a
 * changed key mapping. Before disconnecting, the functions that send input or change the mapping
 * make a round trip, so a later call finds their effect in place. A false result can also mean
 * that the display could not be reached.
 */
#include "support/KeyboardPresser.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <vector>

namespace testsupport {

// Presses the keys in the order given, then releases them in that order or in reverse: Control,
// Shift, A pressed in turn come up as A, Shift, Control in the reverse case. All keysyms are
// looked up before anything is sent, so one without a key code means that no key is pressed at
// all, not half a shortcut.
bool pressKeys(const QString &displayName, std::initializer_list<uint32_t> keysyms, KeyRelease release)
{
    xcb_connection_t *connection = xcb_connect(displayName.toLocal8Bit().constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection))
        return false;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    std::vector<xcb_keycode_t> codes;
    bool found = true;
    for (uint32_t keysym : keysyms) {
        // Gives a list ended by 0, which the caller must free; the first code is taken. The lookup
        // covers all columns of the mapping, so a keysym found only on a shifted level gives its
        // key without Shift, which the caller has to list as well.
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
        if (release == KeyRelease::InPressOrder)
            for (xcb_keycode_t code : codes)
                xcb_test_fake_input(connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        else
            for (auto it = codes.rbegin(); it != codes.rend(); ++it)
                xcb_test_fake_input(connection, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // The answer itself is not used. Asking for it flushes the queued events, and since the
        // server handles one connection's requests in order, its arrival shows that they have been
        // handled. Without it the disconnect could drop events still in the buffer.
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(connection);
    return found;
}

// Gives keysyms a key of their own where the layout lacks them, so that a lookup such as the one
// in pressKeys finds them. If free key codes run out the result is false, but the keysyms placed
// until then stay in the mapping.
bool addKeysyms(const QString &displayName, std::initializer_list<uint32_t> keysyms)
{
    xcb_connection_t *connection = xcb_connect(displayName.toLocal8Bit().constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const xcb_keycode_t first = setup->min_keycode;
    // Fits in eight bits because X key codes start at 8 or above: 8 to 255 makes 248.
    const uint8_t count = uint8_t(setup->max_keycode - first + 1);
    xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, first, count), nullptr);
    bool done = mapping != nullptr;
    if (mapping) {
        const uint8_t perCode = mapping->keysyms_per_keycode;
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        auto wanted = keysyms.begin();
        // Each keysym takes a key code that has none, from the top down.
        for (int index = count - 1; index >= 0 && wanted != keysyms.end(); --index) {
            bool empty = true;
            // The mapping is one flat array with perCode entries for each key code. With 7 per
            // code and first at 8, index 247 is key code 255 and covers entries 1729 to 1735.
            for (uint8_t column = 0; column < perCode; ++column)
                empty = empty && symbols[index * perCode + column] == 0;
            if (!empty)
                continue;
            // The keysym fills every column, so the key gives it whatever Shift or layout group is
            // active.
            std::vector<xcb_keysym_t> row(perCode, *wanted);
            xcb_change_keyboard_mapping(connection, 1, xcb_keycode_t(first + index), perCode, row.data());
            ++wanted;
        }
        done = wanted == keysyms.end();
        free(mapping);
    }
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return done;
}

// Finds out by trying to grab the same combination on the root window. While the attempt holds it,
// another program asking for that combination would be refused.
bool keyIsGrabbed(const QString &displayName, std::initializer_list<uint32_t> keysyms)
{
    xcb_connection_t *connection = xcb_connect(displayName.toLocal8Bit().constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    uint16_t modifiers = 0;
    xcb_keycode_t key = 0;
    // Modifiers add up to a mask and the last other keysym becomes the key: Control, Shift and A
    // give mask 4 | 1 = 5 with A's key code. Alt and Super are taken to be Mod1 and Mod4, without
    // asking the server for its modifier mapping.
    for (uint32_t keysym : keysyms) {
        switch (keysym) {
        case 0xffe1: // Shift
        case 0xffe2:
            modifiers |= XCB_MOD_MASK_SHIFT;
            break;
        case 0xffe3: // Control
        case 0xffe4:
            modifiers |= XCB_MOD_MASK_CONTROL;
            break;
        case 0xffe9: // Alt
        case 0xffea:
            modifiers |= XCB_MOD_MASK_1;
            break;
        case 0xffeb: // Super
        case 0xffec:
            modifiers |= XCB_MOD_MASK_4;
            break;
        default: {
            xcb_keycode_t *code = xcb_key_symbols_get_keycode(symbols, keysym);
            key = code ? code[0] : 0;
            std::free(code);
        }
        }
    }
    bool grabbed = false;
    // Key code 0 would mean any key in a grab request, so a list without a usable key ends as not
    // grabbed.
    if (key) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_generic_error_t *error =
            xcb_request_check(connection, xcb_grab_key_checked(connection, 0, root, modifiers, key,
                                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        grabbed = error && error->error_code == 10; // BadAccess: another client holds it
        // A grab this connection got is given back, and seen to be, before it goes: the server lets go of
        // a closed connection's grabs only when it gets to it, and the next look would find this one.
        if (!error) {
            xcb_ungrab_key(connection, key, root, modifiers);
            free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        }
        free(error);
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(connection);
    return grabbed;
}

namespace {

// Sends one fake input event and waits until the server has handled it.
bool fakeInput(const QString &displayName, uint8_t type, uint8_t detail, QPoint root)
{
    xcb_connection_t *connection = xcb_connect(displayName.toLocal8Bit().constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    const xcb_window_t rootWindow = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Detail 0 makes a motion absolute, and the root window says on which screen; for buttons,
    // detail is the button number and the position is ignored.
    xcb_test_fake_input(connection, type, detail, XCB_CURRENT_TIME,
                        type == XCB_MOTION_NOTIFY ? rootWindow : XCB_NONE, int16_t(root.x()),
                        int16_t(root.y()), 0);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return true;
}

} // namespace

bool movePointerTo(const QString &displayName, QPoint rootPoint)
{
    return fakeInput(displayName, XCB_MOTION_NOTIFY, 0, rootPoint);
}

// Press and release are separate calls, so a caller can move the pointer in between to drag.
bool pressPointerButton(const QString &displayName, int button, bool press)
{
    return fakeInput(displayName, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, uint8_t(button), QPoint());
}

// Tries for up to ten seconds, pausing 2 ms after each refusal; false means that no attempt got
// the pointer.
bool waitUntilPointerIsFree(const QString &displayName)
{
    xcb_connection_t *connection = xcb_connect(displayName.toLocal8Bit().constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The server grants a grab only while nobody else holds the pointer; ours is let go at once. On the
    // root window it makes no crossing event that a program acts on (a grab's own leave and enter).
    bool released = false;
    QElapsedTimer timer;
    timer.start();
    while (!released && timer.elapsed() < 10000) {
        xcb_grab_pointer_reply_t *reply = xcb_grab_pointer_reply(
            connection,
            xcb_grab_pointer(connection, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                             XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        released = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        if (released) {
            xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
            // Makes sure the ungrab has taken effect before returning, or the caller's next press
            // could still meet this grab.
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        } else
            QThread::msleep(2);
    }
    xcb_disconnect(connection);
    return released;
}

// The wait between the clicks keeps the second press from going to a client that still grabs the
// pointer after the first. If it times out, the second click is not sent and the button is left
// up. A long wait can also exceed the receiving program's double-click interval, which is not
// checked here.
bool doubleClickPointer(const QString &displayName)
{
    return pressPointerButton(displayName, 1, true) && pressPointerButton(displayName, 1, false) &&
           waitUntilPointerIsFree(displayName) && pressPointerButton(displayName, 1, true) &&
           pressPointerButton(displayName, 1, false);
}

} // namespace testsupport
