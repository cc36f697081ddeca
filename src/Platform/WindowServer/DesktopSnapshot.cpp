/*
 * Takes a picture of a desktop area from the window server and darkens it if asked. The second
 * function is a gate before the first: it takes the picture only where no compositing manager
 * runs.
 */
#include "Platform/WindowServer/DesktopSnapshot.h"

#include "Platform/WindowServer/WindowServer.h"

#include <QPainter>

namespace platform {

QImage desktopSnapshot(const WindowServer &server, const QRect &globalArea, double dimming)
{
    // Qt's global coordinates on X are the root window's, in points.
    const double ratio = server.devicePixelRatio();
    const DisplayGeometry space = server.geometry();
    // With a ratio of 2 and the main display at root pixel 1920, x 1000 becomes root 2000 and then
    // display point 40.
    const QRectF root(QPointF(globalArea.topLeft()) * ratio, QSizeF(globalArea.size()) * ratio);
    QImage picture = server.displayImage(space.rootToDisplay(root));
    if (picture.isNull() || dimming <= 0.0)
        return picture;
    QPainter painter(&picture);
    // The painter works in points, hence the device-independent size.
    painter.fillRect(QRectF(QPointF(), picture.deviceIndependentSize()),
                     QColor::fromRgbF(0, 0, 0, std::min(1.0, dimming)));
    painter.end();
    return picture;
}

QImage desktopBelowClearWindow(const QRect &globalArea)
{
    const std::shared_ptr<WindowServer> server = WindowServer::shared();
    if (!server || server->hasCompositingManager())
        return QImage();
    return desktopSnapshot(*server, globalArea);
}

} // namespace platform
