#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QTransform>

namespace platform {

// The one place where the three spaces of the capture code meet:
// - root space: X's root window in device pixels, y down, origin at the root's corner (which need not be
//   the main display's corner);
// - display space: points, y down, origin at the main display's top-left corner;
// - screen space: points, y up, origin at the main display's bottom-left corner.
// A point is a device pixel divided by the device pixel ratio.
class DisplayGeometry {
public:
    DisplayGeometry() = default;
    // mainDisplay: the main display's area in root pixels.
    DisplayGeometry(const QRect &mainDisplay, double devicePixelRatio);

    double devicePixelRatio() const { return mDevicePixelRatio; }
    // The main display's height in points: H of y -> H - y.
    double mainHeight() const { return mMainDisplay.height() / mDevicePixelRatio; }
    QRectF mainDisplayFrame() const;

    QPointF rootToDisplay(QPointF rootPoint) const;
    QRectF rootToDisplay(const QRectF &rootRect) const;
    QPointF displayToRoot(QPointF displayPoint) const;
    // The whole root pixels that cover the rectangle.
    QRect displayToRootPixels(const QRectF &displayRect) const;

    // y -> H - y; a rectangle also subtracts its height, so its top-left corner becomes its bottom-left.
    QPointF displayToScreen(QPointF point) const;
    QRectF displayToScreen(const QRectF &rect) const;
    QPointF screenToDisplay(QPointF point) const { return displayToScreen(point); }
    QRectF screenToDisplay(const QRectF &rect) const { return displayToScreen(rect); }
    // The same flip as a transform.
    QTransform flipTransform() const;

private:
    QRect mMainDisplay;
    double mDevicePixelRatio = 1.0;
};

} // namespace platform
