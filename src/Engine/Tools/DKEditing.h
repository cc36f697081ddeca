#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <QList>
#include <QPointF>

#include <cstdint>
#include <limits>

// Part codes name one point of one path element: (element index + 1) × 4 + point index, so the opening
// move is 4 and 0 means no part. A curve's points are 0 and 1 (controls) and 2 (end).
int64_t partcodeForElement(int64_t elementIndex);
int64_t partcodeForElementControlPoint(int64_t elementIndex, int64_t pointIndex);
int64_t elementIndexForPartcode(int64_t partcode);

// Finding, reading and moving single points of a path by part code.
namespace DKEditing {

inline constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

// The code must name an existing element; otherwise std::out_of_range and nothing changes.
platform::PathElementType elementTypeForPartcode(const platform::BezierPath &path, int64_t partcode);
QPointF controlPointForPartcode(const platform::BezierPath &path, int64_t partcode);
void setControlPoint(platform::BezierPath &path, QPointF point, int64_t partcode);

// The code of the first point whose hit square (side tolerance, centred on the point, lower edges
// included) holds point; 0 when none. Earlier elements win; on-curve points come before the next curve's
// controls; closes are never reported.
int64_t partcodeHitByPoint(const platform::BezierPath &path, QPointF point, double tolerance);
int64_t partcodeHitByPoint(const platform::BezierPath &path, QPointF point, double tolerance,
                           int startingFromElement);
// Index of the first array point whose hit square holds point, or kNotFound.
int64_t pointInNSPointArray(QPointF point, const QList<QPointF> &points, double tolerance);
// The last non-close element whose point 0 equals point exactly, or −1.
int indexOfElementWithPoint(const platform::BezierPath &path, QPointF point);

// A copy (stroke attributes kept) without the last count elements.
platform::BezierPath bezierPathByRemovingTrailingElements(const platform::BezierPath &path, int count);
// A copy whose final curve, if it ends in one, has its second control point moved onto its end point.
platform::BezierPath bezierPathByRemovingLastControlPoint(const platform::BezierPath &path);

} // namespace DKEditing
