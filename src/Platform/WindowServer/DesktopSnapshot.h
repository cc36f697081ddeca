#pragma once

#include <QImage>
#include <QRect>

namespace platform {

class WindowServer;

// What the desktop shows under an area of Qt's global coordinates, darkened by dimming (0 none, 1 black),
// for windows that would be translucent: without a compositing manager X shows no window through
// another, so such a window draws this picture, taken before it appears, as its background. Null when
// there is no window server.
QImage desktopSnapshot(const WindowServer &server, const QRect &globalArea, double dimming = 0.0);
// The same on the program's window server for a clear window about to appear there, but only when no
// compositing manager will blend the window itself; null otherwise.
QImage desktopBelowClearWindow(const QRect &globalArea);

} // namespace platform
