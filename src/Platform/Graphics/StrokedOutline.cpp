#include "Platform/Graphics/StrokedOutline.h"

#include <QPainterPathStroker>

namespace platform {

QtLineStyle qtLineStyle(const BezierPath &path)
{
    QtLineStyle style;
    switch (path.lineCapStyle()) {
    case LineCapStyle::Butt:
        style.cap = Qt::FlatCap;
        break;
    case LineCapStyle::Round:
        style.cap = Qt::RoundCap;
        break;
    case LineCapStyle::Square:
        style.cap = Qt::SquareCap;
        break;
    }
    switch (path.lineJoinStyle()) {
    case LineJoinStyle::Miter:
        // Qt's miter limit is the same ratio of miter length to line width.
        style.join = Qt::SvgMiterJoin;
        break;
    case LineJoinStyle::Round:
        style.join = Qt::RoundJoin;
        break;
    case LineJoinStyle::Bevel:
        style.join = Qt::BevelJoin;
        break;
    }
    style.miterLimit = path.miterLimit();

    const double width = path.lineWidth() > 0.0 ? path.lineWidth() : 1.0;
    QList<qreal> pattern;
    double total = 0.0;
    for (double length : path.lineDash()) {
        pattern.append(length / width);
        total += length;
    }
    if (total > 0.0) {
        if (pattern.size() % 2 == 1)
            pattern.append(pattern); // an odd pattern repeats with painted and skipped swapped
        style.dashPattern = pattern;
        style.dashOffset = path.lineDashPhase() / width;
    }
    return style;
}

BezierPath strokedOutline(const BezierPath &path)
{
    BezierPath outline;
    if (path.isEmpty())
        return outline;

    const double width = path.lineWidth() > 0.0 ? path.lineWidth() : 1.0;
    const QtLineStyle style = qtLineStyle(path);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(style.cap);
    stroker.setJoinStyle(style.join);
    stroker.setMiterLimit(style.miterLimit);
    if (!style.dashPattern.isEmpty()) {
        stroker.setDashPattern(style.dashPattern);
        stroker.setDashOffset(style.dashOffset);
    }
    QPainterPath stroke = stroker.createStroke(path.toQPainterPath());
    stroke.setFillRule(Qt::WindingFill);
    outline = BezierPath::fromQPainterPath(stroke);
    outline.setWindingRule(WindingRule::NonZero);
    return outline;
}

} // namespace platform
