#include "Engine/DrawableObjects/Arrows/DKArrowStroke.h"

#include "Engine/DrawableObjects/Arrows/ArrowHeadMetrics.h"
#include "Engine/DrawableObjects/Arrows/DKLineDash.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/Tools/Geometry.h"
#include "Platform/Graphics/GraphicsContext.h"

namespace {

// Twice the enclosed area, positive for counter-clockwise outlines (y up), over the flattened subpaths.
double signedArea(const platform::BezierPath &path)
{
    double area = 0.0;
    QPointF start, previous;
    const platform::BezierPath flat = path.bezierPathByFlatteningPath();
    for (const platform::PathElement &element : flat.elements()) {
        const QPointF point = element.points[0];
        switch (element.type) {
        case platform::PathElementType::MoveTo:
            area += previous.x() * start.y() - start.x() * previous.y();
            start = previous = point;
            break;
        case platform::PathElementType::ClosePath:
            area += previous.x() * start.y() - start.x() * previous.y();
            previous = start;
            break;
        default:
            area += previous.x() * point.y() - point.x() * previous.y();
            previous = point;
            break;
        }
    }
    return area + (previous.x() * start.y() - start.x() * previous.y());
}

} // namespace

DKArrowStroke::DKArrowStroke(RKCommonStyles *host) : RKStroke(host)
{
}

void DKArrowStroke::standardArrowForStrokeWidth(double width)
{
    const ArrowHeadMetrics::HeadSize head = ArrowHeadMetrics::standardHeadForStrokeWidth(width);
    m_arrowWidth = head.width;
    m_arrowLength = head.length;
}

double DKArrowStroke::trimLengthForKind(int32_t kind) const
{
    return ArrowHeadMetrics::trimLengthForKind(kind, m_arrowLength);
}

platform::BezierPath DKArrowStroke::arrowHeadForPathStart(const platform::BezierPath &path) const
{
    return arrowHeadForPath(path, mArrowHeadAtStart, 0, 0);
}

platform::BezierPath DKArrowStroke::arrowHeadForPathEnd(const platform::BezierPath &path) const
{
    return arrowHeadForPath(path, mArrowHeadAtEnd, 1, 0);
}

platform::BezierPath DKArrowStroke::arrowHeadForPath(const platform::BezierPath &path, int32_t kind,
                                                     int32_t orientation, int32_t) const
{
    if (kind != ArrowHeadMetrics::kStandardHead)
        return {};
    const ArrowHeadMetrics::HeadSides sides = ArrowHeadMetrics::sidesForHead(m_arrowWidth, m_arrowLength);
    if (orientation == 1)
        return Geometry::bezierPathWithArrowHeadForEndOfLength(path, double(sides.side), double(sides.angle),
                                                               true);
    return Geometry::bezierPathWithArrowHeadForStartOfLength(path, double(sides.side), double(sides.angle),
                                                             true);
}

std::optional<platform::BezierPath>
DKArrowStroke::arrowPathFromOriginalPath(const platform::BezierPath &path) const
{
    if (path.elementCount() < 2)
        return std::nullopt;
    const double trimStart = trimLengthForKind(mArrowHeadAtStart);
    const double trimEnd = trimLengthForKind(mArrowHeadAtEnd);
    platform::BezierPath shaft =
        trimStart > 0.0 ? Geometry::bezierPathByTrimmingFromLength(path, trimStart) : path;
    if (trimEnd > 0.0)
        shaft = Geometry::bezierPathByTrimmingToLength(shaft, Geometry::length(shaft) - trimEnd);
    if (shaft.elementCount() < 2)
        return std::nullopt;
    shaft.setLineWidth(styles() ? styles()->strokeWidth() : 1.0);
    shaft.setLineCapStyle(platform::LineCapStyle::Round);
    shaft.setLineJoinStyle(platform::LineJoinStyle::Round);
    if (mDash)
        mDash->applyToPath(shaft);
    else
        shaft.setLineDash({}, 0.0);
    platform::BezierPath outline = Geometry::strokedPath(shaft);
    outline.setWindingRule(platform::WindingRule::NonZero);
    // The outline is filled with the non-zero rule: a head wound against the shaft would cut a hole
    // where the two overlap, so each head turns the way the shaft does.
    const bool shaftTurnsLeft = signedArea(outline) >= 0.0;
    const auto appendHead = [&outline, shaftTurnsLeft](const platform::BezierPath &head) {
        outline.appendBezierPath(
            (signedArea(head) >= 0.0) == shaftTurnsLeft ? head : head.bezierPathByReversingPath());
    };
    if (mArrowHeadAtStart != ArrowHeadMetrics::kNoHead)
        appendHead(arrowHeadForPathStart(path));
    if (mArrowHeadAtEnd != ArrowHeadMetrics::kNoHead)
        appendHead(arrowHeadForPathEnd(path));
    return outline;
}

void DKArrowStroke::drawPath(const platform::BezierPath &path, platform::GraphicsContext &context)
{
    const std::optional<platform::BezierPath> outline = arrowPathFromOriginalPath(path);
    if (!outline)
        return;
    if (styles() && styles()->strokeColor())
        context.setFillColor(*styles()->strokeColor());
    context.fillPath(*outline);
}

void DKArrowStroke::drawPath(const platform::BezierPath &path, const QTransform &transformation,
                             platform::GraphicsContext &context)
{
    drawPath(path.transformed(transformation), context);
}

QRectF DKArrowStroke::addExtraSpaceOccupiedForPath(platform::BezierPath &path)
{
    const std::optional<platform::BezierPath> outline = arrowPathFromOriginalPath(path);
    if (!outline)
        return QRectF(0, 0, 0, 0);
    // The outline carries the default line width of a new path.
    platform::BezierPath stroked = *outline;
    stroked.setLineWidth(platform::BezierPath().lineWidth());
    stroked.setLineDash({}, 0.0);
    return Geometry::strokedPath(stroked).bounds();
}

std::shared_ptr<RKStyleStep> DKArrowStroke::copy() const
{
    auto stroke = std::make_shared<DKArrowStroke>();
    stroke->setHost(styles());
    stroke->setPattern(pattern(), count());
    stroke->setPhase(phase());
    stroke->setLineJoinStyle(lineJoinStyle());
    stroke->setCapStyle(capStyle());
    stroke->mArrowHeadAtStart = mArrowHeadAtStart;
    stroke->mArrowHeadAtEnd = mArrowHeadAtEnd;
    stroke->m_arrowWidth = m_arrowWidth;
    stroke->m_arrowLength = m_arrowLength;
    return stroke;
}
