/*
 * Flips y about the main display's height to look a point up with the window server, then flips
 * the bounds of the display found back.
 */
#include "Capture/RKScreenUtility.h"

#include "Capture/RKMultipleScreenCaptureUtility.h"

QRectF RKScreenUtility::getDisplayRectInScreenCoordinatesForPoint(QPointF point)
{
    const RKMultipleScreenCaptureUtility utility;
    const std::shared_ptr<platform::WindowServer> &server = utility.windowServer();
    if (!server)
        return QRectF();
    const double h = utility.mainDisplayFrame().height();
    const QPointF flipped(point.x(), h - point.y());
    uint32_t ids[8] = {};
    uint32_t count = 0;
    utility.getDisplayAtPoint(flipped, ids, &count);
    const platform::DisplayInfo display = count > 0 ? server->display(ids[0]) : server->mainDisplay();
    const QRectF b = display.bounds;
    // With h 900, bounds at y 100 and 300 high come back at 900 - 100 - 300 = 500.
    return QRectF(b.x(), h - b.y() - b.height(), b.width(), b.height());
}
