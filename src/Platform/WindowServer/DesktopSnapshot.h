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

} // namespace platform
