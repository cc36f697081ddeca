#include "Platform/Graphics/StrokedOutline.h"

#include <QPainterPathStroker>

namespace platform {

BezierPath strokedOutline(const BezierPath &path)
{
    BezierPath outline;
    if (path.isEmpty())
        return outline;

    const double width = path.lineWidth() > 0.0 ? path.lineWidth() : 1.0;
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    switch (path.lineCapStyle()) {
    case LineCapStyle::Butt:
        stroker.setCapStyle(Qt::FlatCap);
        break;
    case LineCapStyle::Round:
        stroker.setCapStyle(Qt::RoundCap);
        break;
    case LineCapStyle::Square:
        stroker.setCapStyle(Qt::SquareCap);
        break;
    }
    switch (path.lineJoinStyle()) {
    case LineJoinStyle::Miter:
        // Qt's miter limit is the same ratio of miter length to line width.
        stroker.setJoinStyle(Qt::SvgMiterJoin);
        break;
    case LineJoinStyle::Round:
        stroker.setJoinStyle(Qt::RoundJoin);
        break;
    case LineJoinStyle::Bevel:
        stroker.setJoinStyle(Qt::BevelJoin);
        break;
    }
    stroker.setMiterLimit(path.miterLimit());
    if (!path.lineDash().isEmpty()) {
        // Qt measures dashes in line widths, the path in its own units.
        QList<qreal> pattern;
        double total = 0.0;
        for (double length : path.lineDash()) {
            pattern.append(length / width);
            total += length;
        }
        if (total > 0.0) {
            if (pattern.size() % 2 == 1)
                pattern.append(pattern); // an odd pattern repeats with painted and skipped swapped
            stroker.setDashPattern(pattern);
            stroker.setDashOffset(path.lineDashPhase() / width);
        }
    }
    QPainterPath stroke = stroker.createStroke(path.toQPainterPath());
    stroke.setFillRule(Qt::WindingFill);
    outline = BezierPath::fromQPainterPath(stroke);
    outline.setWindingRule(WindingRule::NonZero);
    return outline;
}

} // namespace platform
