#include "Platform/WindowServer/ScreenFlash.h"

#include <xcb/xcb.h>

namespace platform {

namespace {

xcb_connection_t *raw(void *connection)
{
    return static_cast<xcb_connection_t *>(connection);
}

} // namespace

std::unique_ptr<ScreenFlash> ScreenFlash::show(const QString &displayName, const QRect &area)
{
    if (area.isEmpty())
        return nullptr;
    // A plain connection of its own, without the extensions the window server asks for: the flash is
    // on the screen a millisecond after the picture was taken.
    int screenNumber = 0;
    xcb_connection_t *connection =
        xcb_connect(displayName.isEmpty() ? nullptr : displayName.toLocal8Bit().constData(), &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int skip = 0; skip < screenNumber && screens.rem > 0; ++skip)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_screen_t *screen = screens.data;
    const xcb_window_t window = xcb_generate_id(connection);
    // Painted by the server from its background; never managed, so no frame and no focus change.
    const uint32_t values[] = {screen->white_pixel, 1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(area.x()),
                      int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // Sent, not waited for: the server paints it while the caller goes on with the picture.
    xcb_map_window(connection, window);
    xcb_flush(connection);
    return std::unique_ptr<ScreenFlash>(new ScreenFlash(connection, window));
}

ScreenFlash::ScreenFlash(void *connection, uint32_t window) : mConnection(connection), mWindow(window)
{
}

ScreenFlash::~ScreenFlash()
{
    xcb_destroy_window(raw(mConnection), mWindow);
    xcb_flush(raw(mConnection));
    xcb_disconnect(raw(mConnection));
}

} // namespace platform
