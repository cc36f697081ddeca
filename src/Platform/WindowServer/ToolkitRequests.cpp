#include "Platform/WindowServer/ToolkitRequests.h"

#include "Platform/WindowServer/XcbConnection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace platform {

void waitForToolkitRequests()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    // The reply comes after the server has handled everything sent before the request.
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace platform
