/*
 * Draws one smart guide line as thin filled bars. The constructor fixes colour and thickness from
 * the line type and the zoom; drawLine turns the type and the object's bounds into one or three
 * segments, and strokeLineFrom snaps each segment to device pixels through alignRectToUserSpace
 * before filling it. Nothing changes after construction, so a guideline can be drawn repeatedly.
 */
#include "UI/Editor/RKGuidelines.h"

#include <cmath>

QRectF alignRectToUserSpace(const QRectF &rect, const platform::GraphicsContext &context, bool roundDown)
{
    const QTransform toDevice = context.painter()->deviceTransform();
    bool invertible = false;
    const QTransform toUser = toDevice.inverted(&invertible);
    // A transform that flattens the plane has no way back to user space, so the rectangle is
    // returned unaligned.
    if (!invertible)
        return rect;
    // Rounding happens in device space. At scale 2, x = 10.3 maps to 20.6; rounded down it is 20
    // and comes back as 10, rounded up it is 21 and comes back as 10.5.
    const QRectF device = toDevice.mapRect(rect);
    const auto round = [roundDown](double v) { return roundDown ? std::floor(v) : std::ceil(v); };
    return toUser.mapRect(
        QRectF(round(device.x()), round(device.y()), round(device.width()), round(device.height())));
}

// Canvas centre lines are yellow, all others cyan. The width undoes magnification: zoom 4 gives
// 0.25, while zoom 1 or less, zero included, gives 1 without dividing.
RKGuidelines::RKGuidelines(int lineType, QPointF objectPoint, const QRectF &objectBounds, double zoomFactor)
    : mLineType(lineType), mObjectPoint(objectPoint), mObjectBounds(objectBounds),
      mObjectSize(objectBounds.size()),
      mLineColor(lineType == kGuidelineCanvasVerticalCentre || lineType == kGuidelineCanvasHorizontalCentre
                     ? platform::Color::colorWithCalibratedRed(1, 1, 0, 1)
                     : platform::Color::colorWithCalibratedRed(0, 1, 1, 1)),
      mLineWidth(zoomFactor > 1.0 ? 1.0 / zoomFactor : 1.0)
{
}

bool RKGuidelines::isVerticalType(int lineType)
{
    return lineType == kGuidelineVerticalCentre || lineType == kGuidelineLeftEdge ||
           lineType == kGuidelineRightEdge || lineType == kGuidelineCanvasVerticalCentre;
}

void RKGuidelines::drawLine(platform::GraphicsContext &context) const
{
    const QRectF &b = mObjectBounds;
    const double w = mObjectSize.width();
    const double h = mObjectSize.height();
    const double x = mObjectPoint.x();
    const double y = mObjectPoint.y();
    switch (mLineType) {
    case kGuidelineVerticalCentre: {
        // A long line with a short mark at the centre, 5 units apart.
        const double centre = b.center().y();
        // For bounds with y = 100 and height 50 the centre is 125, and the pieces run 80 to 115,
        // 120 to 130 and 135 to 170.
        strokeLineFrom({x, b.y() - 20}, {x, centre - 10}, true, context);
        strokeLineFrom({x, centre - 5}, {x, centre + 5}, true, context);
        strokeLineFrom({x, centre + 10}, {x, b.y() + h + 20}, true, context);
        break;
    }
    case kGuidelineLeftEdge:
    case kGuidelineRightEdge:
        strokeLineFrom({x, b.y() - 20}, {x, b.y() + h + 20}, true, context);
        break;
    case kGuidelineHorizontalCentre: {
        const double centre = b.center().x();
        strokeLineFrom({b.x() - 20, y}, {centre - 10, y}, false, context);
        strokeLineFrom({centre - 5, y}, {centre + 5, y}, false, context);
        strokeLineFrom({centre + 10, y}, {b.x() + w + 20, y}, false, context);
        break;
    }
    case kGuidelineTopEdge:
    case kGuidelineBottomEdge:
        strokeLineFrom({b.x() - 20, y}, {b.x() + w + 20, y}, false, context);
        break;
    case kGuidelineCanvasVerticalCentre:
        // Canvas lines take their position from the bounds' centre, not from mObjectPoint, and do
        // not reach past the edges.
        strokeLineFrom({b.center().x(), b.y()}, {b.center().x(), b.y() + h}, true, context);
        break;
    case kGuidelineCanvasHorizontalCentre:
        strokeLineFrom({b.x(), b.center().y()}, {b.x() + w, b.center().y()}, false, context);
        break;
    default:
        break;
    }
}

void RKGuidelines::strokeLineFrom(QPointF from, QPointF to, bool vertical,
                                  platform::GraphicsContext &context) const
{
    // The bar starts at from and grows right or down, so from must be the upper or left end. Its
    // length loses any fraction: 35.7 becomes 35.
    const QRectF segment = vertical ? QRectF(from.x(), from.y(), 1, std::trunc(std::abs(to.y() - from.y())))
                                    : QRectF(from.x(), from.y(), std::trunc(std::abs(to.x() - from.x())), 1);
    const QRectF aligned = alignRectToUserSpace(segment, context, vertical);
    context.saveGraphicsState();
    context.setShouldAntialias(false);
    context.setFillColor(mLineColor);
    // A bar one unit across, scaled across by the line width: one device pixel at any zoom above 1.
    context.fillRect(vertical ? QRectF(aligned.x(), aligned.y(), mLineWidth, aligned.height())
                              : QRectF(aligned.x(), aligned.y(), aligned.width(), mLineWidth));
    context.restoreGraphicsState();
}
