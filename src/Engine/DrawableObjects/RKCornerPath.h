#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <QPointF>

// The path of a line or arrow built click by click, written once for both creators: its last element is
// always the rubber band to the pointer, and round corners get handles 20 points long on both sides of
// every inner point, along a common tangent.
namespace RKCornerPath {

inline constexpr double kHandleLength = 20.0;

// Not empty, and with a width or a height above 0.
bool isValidPath(const platform::BezierPath &path);
// The mean of the three points, each weighted by the length of the side that starts at it.
QPointF calculateInCenter(QPointF point1, QPointF point2, QPointF point3);
// The two handle ends kHandleLength before and after the point along the slope (radians).
void calculateControlPoints(QPointF point, double slope, QPointF &controlPoint1, QPointF &controlPoint2);
// Appends a curve to the point; the joint at the previous end gets its two handles, the first on the
// side of the point before it. Three coinciding points append nothing.
void curvePathToPoint(platform::BezierPath &path, QPointF point);
// Replaces the rubber band (or the segment a click just added) by one to the point: a curve when
// round, else a line, snapped horizontal or vertical from the last point when orthogonal.
void moveRubberBand(platform::BezierPath &path, QPointF point, bool round, bool orthogonal);
// Adds the clicked point: a curve when round, else a line.
void appendClick(platform::BezierPath &path, QPointF point, bool round);
// The path as finished by a double click: without the segment its first click added, the last curve's
// second handle on its end point.
platform::BezierPath finishedPath(const platform::BezierPath &path);

} // namespace RKCornerPath
