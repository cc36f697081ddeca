/*
 * Builds a path one click at a time and keeps its last element as a preview that follows the
 * pointer. A click appends a segment, and the next move replaces that segment with one to the
 * pointer, so the click's segment becomes the new preview. Finishing drops that trailing segment.
 * Round segments go through curvePathToPoint, which also reshapes the end of the curve before
 * them, so a joint stays smooth while the pointer moves.
 */
#include "Engine/DrawableObjects/RKCornerPath.h"

#include "Engine/Tools/DKEditing.h"
#include "Engine/Tools/GeometryFunctions.h"

#include <cmath>

namespace RKCornerPath {

namespace {

// The anchor of an element: its end point.
QPointF anchorOfElement(const platform::BezierPath &path, int index)
{
    QPointF points[3];
    const auto type = path.elementAtIndex(index, points);
    // A curve element holds its two handles first and its end point third.
    return type == platform::PathElementType::CurveTo ? points[2] : points[0];
}

} // namespace

bool isValidPath(const platform::BezierPath &path)
{
    if (path.isEmpty())
        return false;
    const QRectF bounds = path.bounds();
    // One dimension is enough, so a purely horizontal or vertical line passes, while a path whose
    // points all coincide fails.
    return bounds.width() > 0 || bounds.height() > 0;
}

QPointF calculateInCenter(QPointF point1, QPointF point2, QPointF point3)
{
    const double side12 = LineLength(point1, point2);
    const double side23 = LineLength(point2, point3);
    const double side31 = LineLength(point3, point1);
    const double sum = side12 + side23 + side31;
    return {(point1.x() * side12 + point2.x() * side23 + point3.x() * side31) / sum,
            (point1.y() * side12 + point2.y() * side23 + point3.y() * side31) / sum};
}

void calculateControlPoints(QPointF point, double slope, QPointF &controlPoint1, QPointF &controlPoint2)
{
    const double c = std::cos(slope);
    const double s = std::sin(slope);
    controlPoint1 = point + QPointF(-kHandleLength * c, -kHandleLength * s);
    controlPoint2 = point + QPointF(kHandleLength * c, kHandleLength * s);
}

void curvePathToPoint(platform::BezierPath &path, QPointF point)
{
    const int count = path.elementCount();
    if (count == 0)
        return;
    // With only the start point there is no joint to smooth, so the handles sit on the two ends
    // and the curve is straight.
    if (count <= 1) {
        const QPointF start = anchorOfElement(path, 0);
        path.curveToPoint(point, start, point);
        return;
    }
    const QPointF before = anchorOfElement(path, count - 2);
    QPointF last[3];
    path.elementAtIndex(count - 1, last);
    const QPointF joint = anchorOfElement(path, count - 1);
    const QPointF centre = calculateInCenter(before, joint, point);

    // The tangent at the joint is at right angles to the direction from the centre to it.
    const float slope = std::atan2(-float(joint.x() - centre.x()), float(joint.y() - centre.y()));
    const double degrees = double(slope) * 180.0 / M_PI;
    // Three coinciding points make the side sum 0, and the division by it gives NaN, which arrives
    // here through the slope.
    if (std::isnan(degrees))
        return;
    QPointF handle1;
    QPointF handle2;
    calculateControlPoints(joint, slope, handle1, handle2);

    // Turned so that the handles lie on the x axis, the first handle must be on the side of the point
    // before the joint.
    const QTransform toAxis = QTransform().rotate(-degrees);
    const double beforeX = toAxis.map(before - joint).x();
    const double handleX = toAxis.map(handle1 - joint).x();
    // For (0,0), (100,0) and (100,100) the slope is about -145 degrees, so handle1 starts to the
    // right of the joint, away from the first point, and the two are swapped.
    if (std::signbit(beforeX) != std::signbit(handleX))
        std::swap(handle1, handle2);

    // Only a curve has a second handle to align with the tangent; a line or the start point stays
    // as it is.
    if (path.elementAtIndex(count - 1) == platform::PathElementType::CurveTo) {
        last[1] = handle1;
        path.setAssociatedPoints(last, count - 1);
    }
    path.curveToPoint(point, handle2, point);
}

void moveRubberBand(platform::BezierPath &path, QPointF point, bool round, bool orthogonal)
{
    if (path.isEmpty())
        return;
    // Removed first, so that the new segment and the orthogonal snap start from the last clicked
    // point. The start point is never removed.
    if (path.elementCount() > 1)
        path = DKEditing::bezierPathByRemovingTrailingElements(path, 1);
    if (round) {
        curvePathToPoint(path, point);
        return;
    }
    path.lineToPoint(orthogonal ? OrthogonalPoint(path.currentPoint(), point) : point);
}

void appendClick(platform::BezierPath &path, QPointF point, bool round)
{
    if (round)
        curvePathToPoint(path, point);
    else
        path.lineToPoint(point);
}

platform::BezierPath finishedPath(const platform::BezierPath &path)
{
    return DKEditing::bezierPathByRemovingLastControlPoint(
        DKEditing::bezierPathByRemovingTrailingElements(path, 1));
}

} // namespace RKCornerPath
