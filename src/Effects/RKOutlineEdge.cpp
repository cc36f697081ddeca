/*
 * Draws the picture, then an outline along its selected sides, then the shadow of its rectangle.
 * Each side supplies a line to stroke and a region that bounds it. Solid sides are stroked one by
 * one, each clipped to its region so that neighbours meet on a diagonal, while patterned sides are
 * collected into one path and stroked together. The geometry has y growing upwards, so the top
 * side lies at y + h. The stroke style is the one value handled here; other keys are passed on to
 * RKStrokeEdge.
 */
#include "Effects/RKOutlineEdge.h"
#include "Effects/RKEffectRegistry.h"

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/Tools/QuartzExtension.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Imaging/CIContext.h"

#include <algorithm>

namespace {

const QString kOutlineStrokeStylePath = QStringLiteral("outlineStrokeStyle");
// Clockwise from the top, the direction in which getEdgePathInFrame also runs its lines, so each
// patterned line ends where the next side's begins.
constexpr int32_t kSidesInOrder[] = {kEdgeTop, kEdgeRight, kEdgeBottom, kEdgeLeft};

platform::BezierPath polygon(std::initializer_list<QPointF> points)
{
    platform::BezierPath path;
    bool first = true;
    for (const QPointF &point : points) {
        if (first)
            path.moveToPoint(point);
        else
            path.lineToPoint(point);
        first = false;
    }
    path.closePath();
    return path;
}

} // namespace

void RKOutlineEdge::setProperties(const QVariantMap &properties)
{
    RKStrokeEdge::setProperties(properties);
    // A missing style reads as 0, the solid line.
    mStrokeStyle = properties.value(kStrokeStyleKey).toInt();
}

void RKOutlineEdge::setOutlineStrokeStyle(int32_t style)
{
    change(mStrokeStyle, style, &RKOutlineEdge::setOutlineStrokeStyle, kOutlineStrokeStylePath);
    setEdgeDirty(false);
}

QStringList RKOutlineEdge::bindableKeyPaths() const
{
    // The list is built on RKEdge's and not on RKStrokeEdge's, so the width and colour paths have
    // to be named here too.
    return RKEdge::bindableKeyPaths() + QStringList{QStringLiteral("outlineWidth"),
                                                    QStringLiteral("outlineColor"), kOutlineStrokeStylePath};
}

std::optional<QVariant> RKOutlineEdge::edgeValue(const QString &key) const
{
    if (key == kOutlineStrokeStylePath)
        return mStrokeStyle;
    return RKStrokeEdge::edgeValue(key);
}

bool RKOutlineEdge::setEdgeValue(const QVariant &value, const QString &key)
{
    if (key != kOutlineStrokeStylePath)
        return RKStrokeEdge::setEdgeValue(value, key);
    setOutlineStrokeStyle(value.toInt());
    return true;
}

platform::BezierPath RKOutlineEdge::getEdgePathInFrame(int32_t side, const QRectF &frame, double t) const
{
    const double x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    // For a frame at 0, 0 of 100 by 50 and a thickness of 4, the solid top line runs from 0, 48 to
    // 100, 48 and covers y 46 to 50. The dashed one runs from 2, 48 to 98, 48, and its caps fill
    // the 2 units left at each end.
    const double g = mStrokeStyle == 1 || mStrokeStyle == 2 ? t / 2 : 0;
    platform::BezierPath line;
    switch (side) {
    case kEdgeTop:
        line.moveToPoint({x + g, y + h - t / 2});
        line.lineToPoint({x + w - g, y + h - t / 2});
        break;
    case kEdgeRight:
        line.moveToPoint({x + w - t / 2, y + h - g});
        line.lineToPoint({x + w - t / 2, y + g});
        break;
    case kEdgeBottom:
        line.moveToPoint({x + w - g, y + t / 2});
        line.lineToPoint({x + g, y + t / 2});
        break;
    default:
        line.moveToPoint({x + t / 2, y + g});
        line.lineToPoint({x + t / 2, y + h - g});
        break;
    }
    return line;
}

platform::BezierPath RKOutlineEdge::getEdgeClipPathInFrame(int32_t side, const QRectF &frame)
{
    const double x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    // Using the shorter side makes the corner cuts run at 45 degrees whatever the shape. In a
    // frame at 0, 0 of 100 by 50, s is 50: tl and bl meet at 25, 25, tr and br at 75, 25, so left
    // and right become triangles and top and bottom trapezoids.
    const double s = std::min(w, h);
    const QPointF tl(x + s / 2, y + h - s / 2), tr(x + w - s / 2, y + h - s / 2);
    const QPointF bl(x + s / 2, y + s / 2), br(x + w - s / 2, y + s / 2);
    switch (side) {
    case kEdgeTop:
        // In that same frame the left region's upper edge runs from 0, 50 to 25, 25, while the top
        // region's runs from 0, 49 to 25, 24. The two overlap by a strip one unit high instead of
        // just touching.
        return polygon({{x + w, y + h},
                        {x + w, y + h - 1},
                        tr - QPointF(0, 1),
                        tl - QPointF(0, 1),
                        {x, y + h - 1},
                        {x, y + h}});
    case kEdgeRight:
        return polygon({{x + w, y + h}, tr, br, {x + w, y}});
    case kEdgeBottom:
        return polygon(
            {{x + w, y}, {x + w, y + 1}, br + QPointF(0, 1), bl + QPointF(0, 1), {x, y + 1}, {x, y}});
    default:
        return polygon({{x, y}, bl, tl, {x, y + h}});
    }
}

void RKOutlineEdge::strokeLines(const platform::BezierPath &lines, double thickness,
                                platform::GraphicsContext &context) const
{
    // The colour is optional and dereferenced below, so this test has to stay ahead of the stroke.
    if (!outlineState() || thickness <= 0 || !outlineColor())
        return;
    platform::BezierPath path = lines;
    path.setLineWidth(thickness);
    if (mStrokeStyle == 1 || mStrokeStyle == 2) {
        // Round caps lengthen every mark by half the thickness at both ends and shorten the gaps
        // to match. At a thickness of 4, dashes of 16 with gaps of 16 appear as 20 and 12, and
        // dots of 2 with gaps of 6 appear as 6 and 2.
        path.setLineCapStyle(platform::LineCapStyle::Round);
        if (mStrokeStyle == 1)
            path.setLineDash({4 * thickness, 4 * thickness}, 0);
        else
            path.setLineDash({0.5 * thickness, 1.5 * thickness}, 0);
    }
    context.setStrokeColor(*outlineColor());
    context.strokePath(path);
}

void RKOutlineEdge::drawStraightLineEdgeForFrameRect(const QRectF &frame, double thickness,
                                                     platform::GraphicsContext &context) const
{
    for (int32_t side : kSidesInOrder) {
        if (!isSideSelected(side))
            continue;
        // Clips on a context only ever narrow. Without a save and restore for each side, the
        // second side would be confined to the part of its region shared with the first.
        context.saveGraphicsState();
        context.clipToPath(getEdgeClipPathInFrame(side, frame));
        strokeLines(getEdgePathInFrame(side, frame, thickness), thickness, context);
        context.restoreGraphicsState();
    }
}

void RKOutlineEdge::drawPatternEdgeForFrameRect(const QRectF &frame, double thickness,
                                                platform::GraphicsContext &context) const
{
    // Unselected sides contribute their region to the clipping instead of a line. This has to be
    // finished before the stroke, as a clip affects only later drawing; the restore in
    // drawFramesForImage ends it.
    platform::BezierPath lines;
    for (int32_t side : kSidesInOrder) {
        if (isSideSelected(side))
            lines.appendBezierPath(getEdgePathInFrame(side, frame, thickness));
        else
            QuartzExtension::sumInverseClip(getEdgeClipPathInFrame(side, frame), context);
    }
    // The lines meet at the corners, and stroking them as one path paints the overlap there once,
    // which matters for a translucent colour.
    strokeLines(lines, thickness, context);
}

void RKOutlineEdge::drawFramesForImage(const platform::CIImage &image, double scale,
                                       platform::GraphicsContext &context) const
{
    const QRectF extent = image.extent();
    context.drawImage(platform::CIContext().createCGImage(image, extent), extent);
    if (isAnyEdgeSideSelected()) {
        // The width is in unscaled units: a width of 5 at scale 2 is drawn 10 thick.
        const double thickness = float(outlineWidth()) * scale;
        context.saveGraphicsState();
        if (mStrokeStyle != 0)
            drawPatternEdgeForFrameRect(extent, thickness, context);
        else
            drawStraightLineEdgeForFrameRect(extent, thickness, context);
        context.restoreGraphicsState();
    }
    // Drawn even when no side is selected, and after the restore so that the outline's clipping
    // does not cut it.
    drawShadowOfFrame(platform::BezierPath::bezierPathWithRect(extent), scale, context);
}

void ravikRegisterRKOutlineEdge()
{
    // Its preview cell shows the outline at its defaults. It is nothing but its outline, always drawn, solid,
    // dashed or dotted.
    RKEffectRegistry::registerItem(
        {QStringLiteral("RKOutlineEdge"), RKEffectRegistry::factoryOf<RKOutlineEdge>(),
         QStringLiteral("RKEdgeGroup"), 5, QStringLiteral("Outline"), 0.0,
         RKEdge::panelValues({}, {{kOutlineWidthnKey, 2, {}, true, true, {}, 1, 20},
                                  {kOutlineColorKey, RKEdge::black()},
                                  {kStrokeStyleKey, 0.0f},
                                  {kDrawOutlineKey, true, {}, false, true, {}, 0, 0, false}})});
}
