#include "Helper/RKMultipleScreenCapture.h"

#include <QPainter>

RKMultipleScreenCapture::RKMultipleScreenCapture() : RKMultipleScreenCapture(platform::WindowServer::shared())
{
}

RKMultipleScreenCapture::RKMultipleScreenCapture(std::shared_ptr<platform::WindowServer> server)
    : mServer(std::move(server))
{
}

QImage RKMultipleScreenCapture::getNSImageForDisplay(uint32_t displayID, const QRectF &bounds,
                                                     bool withCursor) const
{
    if (displayID == 0)
        return QImage();
    return captureImageFromRect(bounds, displayID, withCursor);
}

namespace {

// Draws the pointer's picture into a picture whose top-left corner lies at origin (display space); the
// pointer's hot spot lands on the pointer. X never has it in a grab, so it is always drawn here. A pointer
// whose hot spot lies outside the picture is not in it: only its fringe would show, at an edge.
void drawCursor(const platform::WindowServer &server, QImage &picture, QPointF origin)
{
    const platform::CursorImage cursor = server.cursorImage();
    if (cursor.isNull())
        return;
    const QRectF covered(origin, QSizeF(picture.size()) / picture.devicePixelRatio());
    if (!covered.contains(cursor.location))
        return;
    const double ratio = server.devicePixelRatio();
    const QPointF topLeft = cursor.location - QPointF(cursor.hotSpot) / ratio - origin;
    QPainter painter(&picture);
    painter.drawImage(topLeft, cursor.image);
}

} // namespace

QImage RKMultipleScreenCapture::captureImageFromRect(const QRectF &rect, uint32_t displayID,
                                                     bool withCursor) const
{
    // All displays share X's root window, so the rectangle (display space) names its pixels by itself.
    (void)displayID;
    if (!mServer)
        return QImage();
    QImage picture = mServer->displayImage(rect);
    if (picture.isNull())
        return picture;
    if (withCursor && !mServer->cursorIsDrawnInFramebuffer())
        drawCursor(*mServer, picture, rect.topLeft());
    return picture;
}

platform::CIImage RKMultipleScreenCapture::cgWindowCreateImageForWindowListOption(
    uint32_t listOption, uint32_t windowID, uint32_t imageOption, const QRectF &shapeBounds, bool withCursor,
    double *scaleFactor) const
{
    // Every display of the X screen has the same scale, so the display at the shape's origin only
    // confirms it.
    (void)shapeBounds;
    const double factor = mServer ? mServer->devicePixelRatio() : 1.0;
    if (scaleFactor)
        *scaleFactor = factor;
    if (!mServer)
        return platform::CIImage();
    QPointF origin;
    QImage picture = mServer->windowListImage(QRectF(), listOption, windowID, imageOption, &origin);
    if (picture.isNull())
        return platform::CIImage();
    if (withCursor)
        drawCursor(*mServer, picture, origin);
    picture.setDevicePixelRatio(1.0);
    return platform::CIImage::imageWithQImage(picture);
}

QPointF RKMultipleScreenCapture::getMouseLocation() const
{
    if (!mServer)
        return QPointF();
    const platform::CursorImage cursor = mServer->cursorImage();
    const double ratio = mServer->devicePixelRatio();
    const QPointF location = mServer->geometry().displayToScreen(mServer->pointerLocation());
    if (cursor.isNull())
        return location;
    const QSizeF size = QSizeF(cursor.image.size()) / ratio;
    const QPointF hotSpot = QPointF(cursor.hotSpot) / ratio;
    return QPointF(location.x() - hotSpot.x(), location.y() + hotSpot.y() - size.height());
}
