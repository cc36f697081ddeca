#include "Engine/Tools/Geometry.h"

#include "Engine/Tools/GeometryFunctions.h"
#include "Engine/Tools/PathWalker.h"
#include "Engine/Tools/QuartzExtension.h"
#include "Platform/Graphics/StrokedOutline.h"

#include <QtMath>

#include <cmath>
#include <stdexcept>

using platform::BezierPath;
using platform::PathElement;
using platform::PathElementType;

namespace {

QPointF lerp(QPointF a, QPointF b, double t)
{
    return a * (1.0 - t) + b * t;
}

// Halving stops here whatever the error asked for, so an error of 0 cannot recurse without end.
constexpr int kMaximumHalvings = 20;

double lengthOfBezier(const CubicCurve &c, double maximumError, int depth)
{
    const double chord = LineLength(c[0], c[3]);
    const double polygon = LineLength(c[0], c[1]) + LineLength(c[1], c[2]) + LineLength(c[2], c[3]);
    if (!(polygon - chord > maximumError) || depth >= kMaximumHalvings)
        return (chord + polygon) / 2.0;
    CubicCurve first, second;
    subdivideBezierAtT(c, first, second, 0.5);
    return lengthOfBezier(first, maximumError, depth + 1) + lengthOfBezier(second, maximumError, depth + 1);
}

CubicCurve curveFrom(QPointF current, const PathElement &e)
{
    return {current, e.points[0], e.points[1], e.points[2]};
}

QPointF pointOfElement(const BezierPath &path, int index)
{
    QPointF points[3];
    path.elementAtIndex(index, points);
    return points[0];
}

QPointF endOfElement(const BezierPath &path, int index)
{
    QPointF points[3];
    return path.elementAtIndex(index, points) == PathElementType::CurveTo ? points[2] : points[0];
}

QTransform rotationInDegrees(double degrees, QPointF centre)
{
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(degrees);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

} // namespace

double lengthOfBezier(const CubicCurve &curve, double maximumError)
{
    return lengthOfBezier(curve, maximumError, 0);
}

void subdivideBezierAtT(const CubicCurve &curve, CubicCurve &first, CubicCurve &second, double t)
{
    const QPointF a = lerp(curve[0], curve[1], t);
    const QPointF m = lerp(curve[1], curve[2], t);
    const QPointF d = lerp(curve[2], curve[3], t);
    const QPointF b = lerp(a, m, t);
    const QPointF c = lerp(m, d, t);
    const QPointF s = lerp(b, c, t);
    const QPointF start = curve[0], end = curve[3];
    first = {start, a, b, s};
    second = {s, c, d, end};
}

void subdivideBezierAtLength(const CubicCurve &curve, CubicCurve &first, CubicCurve &second, double length,
                             double maximumError)
{
    double t = 0.5, low = 0.0, high = 1.0;
    for (;;) {
        subdivideBezierAtT(curve, first, second, t);
        const double measured = lengthOfBezier(first, maximumError / 2.0);
        if (maximumError > std::abs(length - measured))
            return;
        double next = t;
        if (length > measured) {
            low = t;
            next = (high + t) / 2.0;
        } else if (length < measured) {
            high = t;
            next = (low + t) / 2.0;
        }
        if (next == t)
            return;
        t = next;
    }
}

namespace Geometry {

double length(const BezierPath &path)
{
    return lengthWithMaximumError(path, kDefaultMaximumError);
}

double lengthWithMaximumError(const BezierPath &path, double maximumError)
{
    double total = 0.0;
    PathWalker walker;
    for (const PathElement &e : path.elements()) {
        switch (e.type) {
        case PathElementType::MoveTo:
            break;
        case PathElementType::LineTo:
            total += LineLength(walker.currentPoint(), e.points[0]);
            break;
        case PathElementType::CurveTo:
            total += lengthOfBezier(curveFrom(walker.currentPoint(), e), maximumError);
            break;
        case PathElementType::ClosePath:
            total += LineLength(walker.currentPoint(), walker.subpathStart());
            break;
        }
        walker.advance(e);
    }
    return total;
}

BezierPath bezierPathByTrimmingToLength(const BezierPath &path, double length, double maximumError)
{
    BezierPath result;
    // A negative length cuts at the start rather than running backwards off the path.
    const double target = length >= 0.0 ? length : 0.0;
    double accumulated = 0.0;
    bool cut = false;
    PathWalker walker;
    for (const PathElement &e : path.elements()) {
        const QPointF current = walker.currentPoint();
        switch (e.type) {
        case PathElementType::MoveTo:
            result.moveToPoint(e.points[0]);
            break;
        case PathElementType::LineTo:
        case PathElementType::ClosePath: {
            const QPointF to = e.type == PathElementType::LineTo ? e.points[0] : walker.subpathStart();
            const double d = LineLength(current, to);
            if (target >= accumulated + d) {
                if (e.type == PathElementType::LineTo)
                    result.lineToPoint(to);
                else
                    result.closePath();
                accumulated += d;
            } else {
                result.lineToPoint(current + (to - current) * ((target - accumulated) / d));
                cut = true;
            }
            break;
        }
        case PathElementType::CurveTo: {
            const CubicCurve curve = curveFrom(current, e);
            const double d = lengthOfBezier(curve, maximumError);
            if (target >= accumulated + d) {
                result.curveToPoint(e.points[2], e.points[0], e.points[1]);
                accumulated += d;
            } else {
                CubicCurve first, second;
                subdivideBezierAtLength(curve, first, second, target - accumulated, maximumError);
                result.curveToPoint(first[3], first[1], first[2]);
                cut = true;
            }
            break;
        }
        }
        if (cut)
            break;
        walker.advance(e);
    }
    if (cut)
        result.moveToPoint(pointOfElement(path, 0));
    return result;
}

BezierPath bezierPathByTrimmingFromLength(const BezierPath &path, double length, double maximumError)
{
    BezierPath result;
    double accumulated = 0.0;
    // Whether the result's current subpath begins at a cut rather than at the source subpath's start.
    bool subpathCut = false;
    PathWalker walker;
    for (const PathElement &e : path.elements()) {
        const QPointF current = walker.currentPoint();
        switch (e.type) {
        case PathElementType::MoveTo:
            if (accumulated > length) {
                result.moveToPoint(e.points[0]);
                subpathCut = false;
            }
            break;
        case PathElementType::LineTo: {
            const double d = LineLength(current, e.points[0]);
            if (accumulated > length) {
                result.lineToPoint(e.points[0]);
            } else if (accumulated + d > length) {
                result.moveToPoint(current + (e.points[0] - current) * ((length - accumulated) / d));
                result.lineToPoint(e.points[0]);
                subpathCut = true;
            }
            accumulated += d;
            break;
        }
        case PathElementType::CurveTo: {
            const CubicCurve curve = curveFrom(current, e);
            const double d = lengthOfBezier(curve, maximumError);
            if (accumulated > length) {
                result.curveToPoint(e.points[2], e.points[0], e.points[1]);
            } else if (accumulated + d > length) {
                CubicCurve first, second;
                subdivideBezierAtLength(curve, first, second, length - accumulated, maximumError);
                result.moveToPoint(second[0]);
                result.curveToPoint(second[3], second[1], second[2]);
                subpathCut = true;
            }
            accumulated += d;
            break;
        }
        case PathElementType::ClosePath: {
            const QPointF start = walker.subpathStart();
            const double d = LineLength(current, start);
            if (accumulated > length) {
                result.lineToPoint(start);
                // Closing a subpath that begins at the cut would draw the cut-away part back in.
                if (!subpathCut)
                    result.closePath();
            } else if (accumulated + d > length) {
                result.moveToPoint(current + (start - current) * ((length - accumulated) / d));
                result.lineToPoint(start);
                subpathCut = true;
            }
            accumulated += d;
            break;
        }
        }
        walker.advance(e);
    }
    return result;
}

double slopeStartingPath(const BezierPath &path)
{
    if (path.elementCount() < 2)
        return 0.0;
    return Slope(pointOfElement(path, 0), pointOfElement(path, 1));
}

QPointF firstPoint(const BezierPath &path)
{
    return path.isEmpty() ? QPointF() : endOfElement(path, 0);
}

QPointF lastPoint(const BezierPath &path)
{
    return path.isEmpty() ? QPointF() : endOfElement(path, path.elementCount() - 1);
}

BezierPath bezierPathWithArrowHeadForStartOfLength(const BezierPath &path, double length, double angle,
                                                   bool closingPath)
{
    BezierPath side = bezierPathByTrimmingToLength(path, length);
    // The one-point subpath a cut leaves at the end would sit between the two sides and take the close.
    BezierPath trimmed;
    int keep = side.elementCount();
    while (keep > 0 && side.elements().at(keep - 1).type == PathElementType::MoveTo)
        --keep;
    for (int i = 0; i < keep; ++i)
        PathWalker::appendElement(trimmed, side.elements().at(i));

    const QPointF tip = firstPoint(path);
    const BezierPath outward = trimmed.transformed(rotationInDegrees(angle, tip));
    BezierPath result = trimmed.bezierPathByReversingPath().transformed(rotationInDegrees(-angle, tip));
    appendBezierPathRemovingInitialMoveToPoint(result, outward);
    if (closingPath)
        result.closePath();
    return result;
}

BezierPath bezierPathWithArrowHeadForEndOfLength(const BezierPath &path, double length, double angle,
                                                 bool closingPath)
{
    return bezierPathWithArrowHeadForStartOfLength(path.bezierPathByReversingPath(), length, angle,
                                                   closingPath);
}

void appendBezierPathRemovingInitialMoveToPoint(BezierPath &path, const BezierPath &other)
{
    const QList<PathElement> elements = other.elements(); // a copy: other may be path itself
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (i == 0 && elements[i].type == PathElementType::MoveTo)
            continue;
        PathWalker::appendElement(path, elements[i]);
    }
}

BezierPath strokedPath(const BezierPath &path)
{
    if (path.isEmpty())
        return BezierPath();
    return platform::strokedOutline(QuartzExtension::closedDrawingForm(path));
}

BezierPath bezierPathWithCGPath(const QPainterPath &quartzPath)
{
    return BezierPath::fromQPainterPath(quartzPath);
}

void setQuartzPathInContext(const BezierPath &path, platform::GraphicsContext &context, bool isNewPath)
{
    if (isNewPath)
        context.beginPath();
    context.addPath(path);
    context.setLineWidth(path.lineWidth());
    context.setLineCap(path.lineCapStyle());
    context.setLineJoin(path.lineJoinStyle());
    context.setMiterLimit(path.miterLimit());
    context.setLineDash(path.lineDash().mid(0, 16), path.lineDashPhase());
}

platform::GraphicsContext *setQuartzPath(const BezierPath &path)
{
    platform::GraphicsContext *context = platform::GraphicsContext::currentContext();
    if (!context)
        throw std::logic_error("oops - no context for setQuartzPath");
    setQuartzPathInContext(path, *context, true);
    return context;
}

BezierPath bezierPathWithPathFromContext(const platform::GraphicsContext &context)
{
    BezierPath copy;
    copy.appendBezierPath(context.currentPath());
    return copy;
}

void addInverseClip(const BezierPath &path, platform::GraphicsContext &context)
{
    context.replaceClipWithPath(QuartzExtension::inverseClipPath(path, context));
}

BezierPath bezierPathWithParallelogramInRect(const QRectF &rect)
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    BezierPath path;
    path.moveToPoint({x, y});
    path.lineToPoint({x + w / 4, y + h});
    path.lineToPoint({x + w, y + h});
    path.lineToPoint({x + 3 * w / 4, y});
    path.closePath();
    return path;
}

BezierPath bezierPathWithDiamondInRect(const QRectF &rect)
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    BezierPath path;
    path.moveToPoint({x + w / 2, y});
    path.lineToPoint({x + w, y + h / 2});
    path.lineToPoint({x + w / 2, y + h});
    path.lineToPoint({x, y + h / 2});
    path.closePath();
    return path;
}

BezierPath bezierPathWithRoundedRectInRect(const QRectF &rect)
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    if (w == h)
        return BezierPath::bezierPathWithOvalInRect(rect);
    const double r = std::min(w, h) / 2;
    BezierPath path;
    if (w > h) {
        path.moveToPoint({x + r, y});
        path.appendBezierPathWithArcWithCenter({x + w - r, y + r}, r, 270, 90);
        path.appendBezierPathWithArcWithCenter({x + r, y + r}, r, 90, 270);
    } else {
        path.moveToPoint({x + w, y + r});
        path.appendBezierPathWithArcWithCenter({x + r, y + h - r}, r, 0, 180);
        path.appendBezierPathWithArcWithCenter({x + r, y + r}, r, 180, 0);
    }
    path.closePath();
    return path;
}

QTransform cannonicalTransformForPath(const BezierPath *path)
{
    const QRectF bounds = path ? path->bounds() : QRectF();
    const double width = bounds.width() == 0.0 ? 1.0 : bounds.width();
    const double height = bounds.height() == 0.0 ? 1.0 : bounds.height();
    // Qt composes left to right: the first factor acts first on a point.
    return QTransform::fromTranslate(-bounds.x(), -bounds.y()) *
           QTransform::fromScale(1.0 / width, 1.0 / height) * QTransform::fromTranslate(-0.5, -0.5);
}

BezierPath rotatedPath(const BezierPath &path, double angle, QPointF centre)
{
    if (angle == 0.0)
        return path;
    return path.transformed(RotationTransform(angle, centre));
}

} // namespace Geometry
