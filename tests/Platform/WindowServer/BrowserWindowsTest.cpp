// Whether a browser's window takes the keys, as the X server's input focus says, before keys are pressed
// in it.
#include "Platform/WindowServer/BrowserWindows.h"
#include "Platform/WindowServer/WindowServer.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

// Initialised at namespace scope, so the request is made before the test body asserts its result.
static const bool kOnXvfb = testsupport::requestQtOnXvfb();

TEST(BrowserWindows, AWindowHoldsTheKeysWhenTheFocusLiesOnItOrInsideIt)
{
    ASSERT_TRUE(kOnXvfb && testsupport::qtXvfb());
    testsupport::XvfbServer &server = *testsupport::qtXvfb();
    testsupport::XvfbServer::Window shown;
    shown.rect = QRect(10, 10, 200, 100);
    shown.pixel = [](int, int) { return qRgb(200, 200, 200); };
    const uint32_t browser = server.createWindow(shown);
    shown.rect = QRect(300, 10, 200, 100);
    const uint32_t other = server.createWindow(shown);
    ASSERT_NE(browser, 0u);
    ASSERT_NE(other, 0u);
    // A window inside the browser's, as toolkits make for their views.
    xcb_connection_t *c = server.connection();
    // The id is chosen on the client's side; the server knows the window only once the create
    // request below arrives.
    const xcb_window_t inside = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, inside, browser, 5, 5, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    // X gives the focus only to a viewable window and answers BadMatch otherwise, so the child has
    // to be mapped before its turn in the cases.
    xcb_map_window(c, inside);
    server.sync();

    // The last two values are not windows: with None the keys are dropped, with PointerRoot they
    // follow the pointer's screen, so no browser window holds them.
    const struct {
        uint32_t focus;
        bool browserHolds;
    } cases[] = {
        {browser, true},
        {inside, true},
        {other, false},
        {XCB_NONE, false},
        {XCB_INPUT_FOCUS_POINTER_ROOT, false},
    };
    for (const auto &entry : cases) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, entry.focus, XCB_CURRENT_TIME);
        server.sync();
        // Waits for the expected answer, false as well as true, instead of asking once.
        EXPECT_TRUE(testsupport::spinUntil(
            [&] { return platform::BrowserWindows::holdsTheKeys(browser) == entry.browserHolds; }, 10000))
            << "focus on " << entry.focus;
    }
    server.destroyWindow(other);
    // X destroys subwindows with their parent, so the inner window needs no call of its own.
    server.destroyWindow(browser);
}
