#pragma once

#include "Platform/Imaging/CIImage.h"
#include "Platform/WindowServer/WindowServer.h"

#include <QImage>
#include <QRectF>
#include <memory>

// Takes the pixels of a capture: a rectangle of a display, or one window or a list of windows, with or
// without the pointer drawn in. Each capture makes one; it keeps no state.
class RKMultipleScreenCapture {
public:
    RKMultipleScreenCapture(); // on the program's window server
    explicit RKMultipleScreenCapture(std::shared_ptr<platform::WindowServer> server);

    // The picture of a rectangle (display space) of a display; null for display 0. Device pixels, with
    // the device pixel ratio set so that its size in points is the rectangle's.
    QImage getNSImageForDisplay(uint32_t displayID, const QRectF &bounds, bool withCursor) const;
    QImage captureImageFromRect(const QRectF &rect, uint32_t displayID, bool withCursor) const;
    // The picture of the windows the options choose, in pixels, with the scale factor of its display.
    platform::CIImage cgWindowCreateImageForWindowListOption(uint32_t listOption, uint32_t windowID,
                                                             uint32_t imageOption, const QRectF &shapeBounds,
                                                             bool withCursor, double *scaleFactor) const;
    // The lower-left corner of the pointer's picture, in screen space.
    QPointF getMouseLocation() const;

private:
    std::shared_ptr<platform::WindowServer> mServer;
};
