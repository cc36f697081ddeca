#pragma once

#include "Engine/Tools/QuartzExtension.h"
#include "Platform/Graphics/BezierPath.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

// Union, intersection and difference of the areas of two paths, computed by polygon clipping of the
// flattened paths, and the helpers around it.
namespace NSBezierPath_Clipping {

// Operation codes in the clipping library's traditional numbering.
enum BooleanOperation : int { kDifference = 0, kIntersection = 1, kExclusiveOr = 2, kUnion = 3 };

inline constexpr double kClippingFlatness = 0.1;

// One vertex list per subpath; contours are implicitly closed.
using Polygon = QList<QList<QPointF>>;

platform::BezierPath pathFromUnionWithPath(const platform::BezierPath &path,
                                           const platform::BezierPath &other);
platform::BezierPath pathFromIntersectionWithPath(const platform::BezierPath &path,
                                                  const platform::BezierPath &other);
// path minus other.
platform::BezierPath pathFromDifferenceWithPath(const platform::BezierPath &path,
                                                const platform::BezierPath &other);
// The result's contours under the even-odd rule, so holes stay holes; empty when nothing remains or a
// path cannot be turned into a polygon. Each operand's area is taken under its own winding rule.
platform::BezierPath pathFromPath(const platform::BezierPath &path, const platform::BezierPath &other,
                                  int operation);

std::optional<Polygon> gpcPolygon(const platform::BezierPath &path);
// The flattened path's subpaths as contours: a move starts one, lines add their points, a close adds the
// contour's start once more. None when the flattened path still holds a curve.
std::optional<Polygon> gpcPolygonWithFlatness(const platform::BezierPath &path, double flatness);
// A move, lines and a close per contour with at least one vertex; even-odd winding.
platform::BezierPath bezierPathWithGPCPolygon(const Polygon &polygon);

// The number of moves.
int countSubPaths(const platform::BezierPath &path);
// The element at index and those after it up to, not including, the next move.
int subPathCountStartingAtElement(const platform::BezierPath &path, int index);

// The rounded-rectangle shape: straight sides between quarter arcs of radius min(cornerRadius, half the
// shorter side), starting on the left side.
platform::BezierPath bezierPathWithRoundedRect(const QRectF &rect, double cornerRadius);

using QuartzExtension::quartzPath;

} // namespace NSBezierPath_Clipping
