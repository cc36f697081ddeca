#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <QList>
#include <Qt>

namespace platform {

// The outline of the area that stroking the path paints, with its line width, cap, join, miter limit and
// dash pattern, as a path to fill with the non-zero rule. An empty path gives an empty outline; a line
// width of 0 (the thinnest line) is outlined one unit wide.
BezierPath strokedOutline(const BezierPath &path);

// A path's line attributes as Qt's pens and strokers take them. Qt measures dashes in line widths, the path
// in its own units; an empty dash pattern (or one of zero length) means a solid line.
struct QtLineStyle {
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::SvgMiterJoin;
    double miterLimit = 10.0;
    QList<qreal> dashPattern;
    double dashOffset = 0.0;
};
QtLineStyle qtLineStyle(const BezierPath &path);

} // namespace platform
