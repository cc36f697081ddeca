#pragma once

#include "Platform/Graphics/BezierPath.h"

// Follows the current point and the subpath start through a path's elements: both start at the origin; a
// move sets both, a line or a curve moves the current point to its end, a close returns it to the start.
class PathWalker {
public:
    void advance(const platform::PathElement &element);

    QPointF currentPoint() const { return mCurrentPoint; }
    QPointF subpathStart() const { return mSubpathStart; }

    // The point an element ends at: a curve's end point, a move's or a line's point.
    static QPointF endPoint(const platform::PathElement &element);
    // Appends an element of the given kind with its points to the path.
    static void appendElement(platform::BezierPath &path, const platform::PathElement &element);

private:
    QPointF mCurrentPoint;
    QPointF mSubpathStart;
};
