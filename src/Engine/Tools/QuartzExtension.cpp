#include "Engine/Tools/QuartzExtension.h"

using platform::BezierPath;
using platform::PathElement;
using platform::PathElementType;

namespace QuartzExtension {

BezierPath closedDrawingForm(const BezierPath &path)
{
    BezierPath result = path;
    bool closed = true;
    for (const PathElement &e : path.elements()) {
        if (e.type == PathElementType::LineTo || e.type == PathElementType::CurveTo)
            closed = false;
        else if (e.type == PathElementType::ClosePath)
            closed = true;
    }
    if (!closed)
        result.closePath();
    return result;
}

std::optional<QPainterPath> quartzPath(const BezierPath &path)
{
    if (path.isEmpty())
        return std::nullopt;
    return closedDrawingForm(path).toQPainterPath();
}

bool isValidPath(const BezierPath &path)
{
    if (path.isEmpty())
        return false;
    const QRectF bounds = path.bounds();
    return bounds.width() > 0.0 && bounds.height() > 0.0;
}

BezierPath inverseClipPath(const BezierPath &path, const platform::GraphicsContext &context)
{
    BezierPath inverse = BezierPath::bezierPathWithRect(context.clipBoundingBox());
    inverse.appendBezierPath(path);
    inverse.setWindingRule(platform::WindingRule::EvenOdd);
    return inverse;
}

void sumInverseClip(const BezierPath &path, platform::GraphicsContext &context)
{
    context.clipToPath(inverseClipPath(path, context), platform::WindingRule::EvenOdd);
}

} // namespace QuartzExtension
