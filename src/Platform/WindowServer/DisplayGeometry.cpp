/*
 * Converts points and rectangles between root pixels, display points and y-up screen points.
 * Everything rests on two values fixed at construction, the main display's area and the pixel
 * ratio; root conversions shift by its corner and scale, screen conversions only flip y.
 */
#include "Platform/WindowServer/DisplayGeometry.h"

#include <cmath>

namespace platform {

// A ratio of zero or less becomes 1, since the conversions divide by it.
DisplayGeometry::DisplayGeometry(const QRect &mainDisplay, double devicePixelRatio)
    : mMainDisplay(mainDisplay), mDevicePixelRatio(devicePixelRatio > 0.0 ? devicePixelRatio : 1.0)
{
}

QRectF DisplayGeometry::mainDisplayFrame() const
{
    return QRectF(0.0, 0.0, mMainDisplay.width() / mDevicePixelRatio,
                  mMainDisplay.height() / mDevicePixelRatio);
}

QPointF DisplayGeometry::rootToDisplay(QPointF rootPoint) const
{
    return (rootPoint - QPointF(mMainDisplay.topLeft())) / mDevicePixelRatio;
}

QRectF DisplayGeometry::rootToDisplay(const QRectF &rootRect) const
{
    return QRectF(rootToDisplay(rootRect.topLeft()), rootRect.size() / mDevicePixelRatio);
}

QPointF DisplayGeometry::displayToRoot(QPointF displayPoint) const
{
    return displayPoint * mDevicePixelRatio + QPointF(mMainDisplay.topLeft());
}

// Rounds outwards: at ratio 1.5, x from 1 to 2 points is 1.5 to 3 pixels and gives pixels 1 and 2.
// A negative size gives an empty rectangle.
QRect DisplayGeometry::displayToRootPixels(const QRectF &displayRect) const
{
    const QPointF topLeft = displayToRoot(displayRect.topLeft());
    const QPointF bottomRight = displayToRoot(displayRect.bottomRight());
    // A small tolerance keeps a rectangle that is whole in points from growing by a pixel through rounding.
    const int left = int(std::floor(topLeft.x() + 1e-6));
    const int top = int(std::floor(topLeft.y() + 1e-6));
    const int right = int(std::ceil(bottomRight.x() - 1e-6));
    const int bottom = int(std::ceil(bottomRight.y() - 1e-6));
    return QRect(QPoint(left, top), QSize(std::max(0, right - left), std::max(0, bottom - top)));
}

QPointF DisplayGeometry::displayToScreen(QPointF point) const
{
    return QPointF(point.x(), mainHeight() - point.y());
}

// With a height of 540, y 40 and height 100 become y 400; flipping again gives 40 back.
QRectF DisplayGeometry::displayToScreen(const QRectF &rect) const
{
    return QRectF(rect.x(), mainHeight() - rect.y() - rect.height(), rect.width(), rect.height());
}

QTransform DisplayGeometry::flipTransform() const
{
    return QTransform(1.0, 0.0, 0.0, -1.0, 0.0, mainHeight());
}

} // namespace platform
