#include "Platform/WindowServer/InputFocus.h"

#include "Platform/WindowServer/XcbConnection.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <set>

namespace platform {

bool inputFocusIsInThisProgram()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return QGuiApplication::applicationState() == Qt::ApplicationActive;
    std::set<xcb_window_t> ours;
    for (const QWindow *window : QGuiApplication::allWindows())
        if (window->handle())
            ours.insert(xcb_window_t(window->winId()));
    XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // The focus may be on a window inside one of ours; None and PointerRoot are nobody's.
    xcb_window_t window = focus ? focus->focus : XCB_NONE;
    while (window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT) {
        if (ours.count(window))
            return true;
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree || tree->parent == tree->root)
            return false;
        window = tree->parent;
    }
    return false;
}

} // namespace platform
