#include "Engine/Tools/NSBezierPath_Clipping.h"

#include <polyclipping/clipper.hpp>

#include <QLoggingCategory>

#include <cmath>

using platform::BezierPath;
using platform::PathElement;
using platform::PathElementType;

namespace NSBezierPath_Clipping {

namespace {

Q_LOGGING_CATEGORY(lcClipping, "ravik.tools.clipping")

// The clipper works on integers: 1/65536 of a unit keeps sub-pixel detail, and coordinates up to 16384
// stay in its fast 64-bit range (beyond that it switches to wider arithmetic by itself).
constexpr double kScale = 65536.0;
constexpr double kLargestCoordinate = 4.0e18; // below the clipper's limit of about 4.6e18

std::optional<ClipperLib::Paths> toClipper(const Polygon &polygon)
{
    ClipperLib::Paths paths;
    paths.reserve(size_t(polygon.size()));
    for (const QList<QPointF> &contour : polygon) {
        ClipperLib::Path path;
        path.reserve(size_t(contour.size()));
        for (const QPointF &v : contour) {
            const double x = v.x() * kScale, y = v.y() * kScale;
            if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > kLargestCoordinate ||
                std::abs(y) > kLargestCoordinate)
                return std::nullopt;
            path.emplace_back(ClipperLib::cInt(std::llround(x)), ClipperLib::cInt(std::llround(y)));
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

Polygon fromClipper(const ClipperLib::Paths &paths)
{
    Polygon polygon;
    polygon.reserve(qsizetype(paths.size()));
    for (const ClipperLib::Path &path : paths) {
        QList<QPointF> contour;
        contour.reserve(qsizetype(path.size()));
        for (const ClipperLib::IntPoint &p : path)
            contour.append(QPointF(double(p.X) / kScale, double(p.Y) / kScale));
        polygon.append(contour);
    }
    return polygon;
}

ClipperLib::PolyFillType fillType(const BezierPath &path)
{
    return path.windingRule() == platform::WindingRule::EvenOdd ? ClipperLib::pftEvenOdd
                                                                : ClipperLib::pftNonZero;
}

} // namespace

BezierPath pathFromUnionWithPath(const BezierPath &path, const BezierPath &other)
{
    return pathFromPath(path, other, kUnion);
}

BezierPath pathFromIntersectionWithPath(const BezierPath &path, const BezierPath &other)
{
    return pathFromPath(path, other, kIntersection);
}

BezierPath pathFromDifferenceWithPath(const BezierPath &path, const BezierPath &other)
{
    return pathFromPath(path, other, kDifference);
}

BezierPath pathFromPath(const BezierPath &path, const BezierPath &other, int operation)
{
    ClipperLib::ClipType type;
    switch (operation) {
    case kDifference:
        type = ClipperLib::ctDifference;
        break;
    case kIntersection:
        type = ClipperLib::ctIntersection;
        break;
    case kExclusiveOr:
        type = ClipperLib::ctXor;
        break;
    case kUnion:
        type = ClipperLib::ctUnion;
        break;
    default:
        qCWarning(lcClipping) << "Unknown boolean operation" << operation;
        return BezierPath();
    }
    const std::optional<Polygon> subjectPolygon = gpcPolygon(path);
    const std::optional<Polygon> clipPolygon = gpcPolygon(other);
    if (!subjectPolygon || !clipPolygon)
        return BezierPath();
    const std::optional<ClipperLib::Paths> subject = toClipper(*subjectPolygon);
    const std::optional<ClipperLib::Paths> clip = toClipper(*clipPolygon);
    if (!subject || !clip) {
        qCWarning(lcClipping) << "Path coordinates out of the clipping range";
        return BezierPath();
    }
    ClipperLib::Paths solution;
    try {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(*subject, ClipperLib::ptSubject, true);
        clipper.AddPaths(*clip, ClipperLib::ptClip, true);
        if (!clipper.Execute(type, solution, fillType(path), fillType(other)))
            return BezierPath();
    } catch (const ClipperLib::clipperException &e) {
        qCWarning(lcClipping) << "Polygon clipping failed:" << e.what();
        return BezierPath();
    }
    return bezierPathWithGPCPolygon(fromClipper(solution));
}

std::optional<Polygon> gpcPolygon(const BezierPath &path)
{
    return gpcPolygonWithFlatness(path, kClippingFlatness);
}

std::optional<Polygon> gpcPolygonWithFlatness(const BezierPath &path, double flatness)
{
    BezierPath source = path;
    source.setFlatness(flatness);
    const BezierPath flat = source.bezierPathByFlatteningPath();

    Polygon polygon;
    polygon.reserve(countSubPaths(flat));
    QPointF start;
    for (const PathElement &e : flat.elements()) {
        switch (e.type) {
        case PathElementType::MoveTo:
            start = e.points[0];
            polygon.append(QList<QPointF>{start});
            break;
        case PathElementType::LineTo:
            if (polygon.isEmpty())
                polygon.append(QList<QPointF>{QPointF()});
            polygon.last().append(e.points[0]);
            break;
        case PathElementType::ClosePath:
            if (!polygon.isEmpty())
                polygon.last().append(start);
            break;
        case PathElementType::CurveTo:
            return std::nullopt;
        }
    }
    return polygon;
}

BezierPath bezierPathWithGPCPolygon(const Polygon &polygon)
{
    BezierPath path;
    for (const QList<QPointF> &contour : polygon) {
        if (contour.isEmpty())
            continue;
        path.moveToPoint(contour.first());
        for (qsizetype i = 1; i < contour.size(); ++i)
            path.lineToPoint(contour[i]);
        path.closePath();
    }
    path.setWindingRule(platform::WindingRule::EvenOdd);
    return path;
}

int countSubPaths(const BezierPath &path)
{
    int count = 0;
    for (const PathElement &e : path.elements())
        count += e.type == PathElementType::MoveTo ? 1 : 0;
    return count;
}

int subPathCountStartingAtElement(const BezierPath &path, int index)
{
    const QList<PathElement> &elements = path.elements();
    if (index < 0 || index >= elements.size())
        return 0;
    int count = 1;
    for (qsizetype i = index + 1; i < elements.size() && elements[i].type != PathElementType::MoveTo; ++i)
        ++count;
    return count;
}

BezierPath bezierPathWithRoundedRect(const QRectF &rect, double cornerRadius)
{
    const double w = rect.width(), h = rect.height();
    const double r = std::min(std::min(w, h) * 0.5, cornerRadius);
    BezierPath path;
    path.moveToPoint({0, r});
    path.lineToPoint({0, h - r});
    path.appendBezierPathWithArcWithCenter({r, h - r}, r, 180, 90, true);
    path.lineToPoint({w - r, h});
    path.appendBezierPathWithArcWithCenter({w - r, h - r}, r, 90, 0, true);
    path.lineToPoint({w, r});
    path.appendBezierPathWithArcWithCenter({w - r, r}, r, 0, 270, true);
    path.lineToPoint({r, 0});
    path.appendBezierPathWithArcWithCenter({r, r}, r, 270, 180, true);
    path.closePath();
    path.transformUsingAffineTransform(QTransform::fromTranslate(rect.x(), rect.y()));
    return path;
}

} // namespace NSBezierPath_Clipping
