/*
 * Keeps a path as a flat list of move, line, curve and close elements, and builds, measures,
 * converts and reshapes it. The drawing methods add to the end of the list, and the shape methods
 * are written in terms of them. A line or curve relies on the point where the previous element
 * ended, so ensureSubpathStarted puts a move before a segment that follows a close or starts the
 * list; the walks over the list count on this. Flattening, reversing and transformed work on a
 * copy that keeps the path's other settings, and hit testing goes through QPainterPath.
 */
#include "Platform/Graphics/BezierPath.h"

#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace platform {

// Tells how many of an element's points mean something; loops over points stop there. A close has
// none of its own: its end is the start of its subpath and is looked up when needed.
int PathElement::pointCount() const
{
    switch (type) {
    case PathElementType::MoveTo:
    case PathElementType::LineTo:
        return 1;
    case PathElementType::CurveTo:
        return 3;
    case PathElementType::ClosePath:
        return 0;
    }
    return 0;
}

bool PathElement::operator==(const PathElement &other) const
{
    if (type != other.type)
        return false;
    // Points beyond the count are ignored. QPointF compares with a small tolerance, so elements
    // differing only by rounding can be equal.
    for (int i = 0; i < pointCount(); ++i)
        if (points[i] != other.points[i])
            return false;
    return true;
}

namespace {

QPointF lerp(QPointF a, QPointF b, double t)
{
    return a + (b - a) * t;
}

QPointF cubicPoint(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double t)
{
    const double u = 1.0 - t;
    // The four weights add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

// Whether p lies within tolerance of the line through a and b (of a when they coincide); squared
// distances keep the square root out of the flattening loop.
bool withinOfLine(QPointF p, QPointF a, QPointF b, double tolerance)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared == 0.0) {
        const double px = p.x() - a.x(), py = p.y() - a.y();
        return px * px + py * py <= tolerance * tolerance;
    }
    // The cross product is the distance from the line times the length of a to b, so both sides
    // are compared squared without a division. With a (0,0), b (4,0) and p (2,1) it is -4: 16 <= 1
    // * 16 holds for tolerance 1, while 16 <= 0.25 * 16 fails for 0.5.
    const double cross = dx * (a.y() - p.y()) - dy * (a.x() - p.x());
    return cross * cross <= tolerance * tolerance * lengthSquared;
}

// The parameters in (0, 1) where one coordinate of the curve turns; at most two per coordinate. Kept in
// place: bounds run on every hit test and redraw.
struct Extrema {
    // Room for exactly one curve: two turns in x and two in y. Each curve needs a fresh Extrema,
    // as add does not check for a full array.
    std::array<double, 4> ts{};
    int count = 0;
};

void cubicExtrema(double p0, double p1, double p2, double p3, Extrema &extrema)
{
    // Derivative / 3: a t^2 + b t + c.
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    // The ends 0 and 1 are left out because bounds includes the end points itself.
    auto add = [&extrema](double t) {
        if (t > 0.0 && t < 1.0)
            extrema.ts[size_t(extrema.count++)] = t;
    };
    // Without a square term there is one turn at most. For 0, 1, 1, 0 this gives a = 0, b = -2, c
    // = 1 and t = 0.5, where the curve reaches 0.75, less than its controls at 1. If b vanishes
    // too, the coordinate moves evenly and never turns. Dividing by a tiny a or b would give
    // useless values.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12)
            add(-c / b);
        return;
    }
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0)
        return;
    const double root = std::sqrt(discriminant);
    // A discriminant of zero adds the same parameter twice, which only includes one point twice.
    add((-b + root) / (2 * a));
    add((-b - root) / (2 * a));
}

void includePoint(QPointF p, double &minX, double &minY, double &maxX, double &maxY)
{
    minX = std::min(minX, p.x());
    minY = std::min(minY, p.y());
    maxX = std::max(maxX, p.x());
    maxY = std::max(maxY, p.y());
}

} // namespace

BezierPath BezierPath::bezierPathWithRect(const QRectF &rect)
{
    BezierPath path;
    path.appendBezierPathWithRect(rect);
    return path;
}

BezierPath BezierPath::bezierPathWithOvalInRect(const QRectF &rect)
{
    BezierPath path;
    path.appendBezierPathWithOvalInRect(rect);
    return path;
}

BezierPath BezierPath::bezierPathWithRoundedRect(const QRectF &rect, double xRadius, double yRadius)
{
    BezierPath path;
    path.appendBezierPathWithRoundedRect(rect, xRadius, yRadius);
    return path;
}

BezierPath BezierPath::fromQPainterPath(const QPainterPath &painterPath)
{
    BezierPath path;
    path.setWindingRule(painterPath.fillRule() == Qt::OddEvenFill ? WindingRule::EvenOdd
                                                                  : WindingRule::NonZero);
    path.appendQPainterPath(painterPath);
    return path;
}

void BezierPath::appendQPainterPath(const QPainterPath &painterPath)
{
    // Qt closes a subpath with a line back to its start; such subpaths get a close so that a stroke
    // joins there instead of ending in two caps.
    QPointF subpathStart;
    int subpathElements = 0;
    auto closeIfReturned = [&]() {
        // The move counts as one element, so a lone move is never closed. The comparison is
        // QPointF's tolerant one, so a subpath that returns to its start but for rounding is
        // closed as well.
        if (subpathElements > 1 && currentPoint() == subpathStart)
            closePath();
    };
    const int count = painterPath.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = painterPath.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // Has to come before the move, which would change the current point. The last subpath
            // has no move after it and is handled after the loop.
            closeIfReturned();
            moveToPoint(e);
            subpathStart = e;
            subpathElements = 1;
            break;
        case QPainterPath::LineToElement:
            lineToPoint(e);
            ++subpathElements;
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < count) {
                // Qt spreads a curve over three elements: first control, second control, end
                // point. curveToPoint wants the end point first, hence the order. The two data
                // elements are then skipped.
                curveToPoint(painterPath.elementAt(i + 2), e, painterPath.elementAt(i + 1));
                ++subpathElements;
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    closeIfReturned();
}

void BezierPath::append(PathElementType type, QPointF p0, QPointF p1, QPointF p2)
{
    PathElement element;
    element.type = type;
    element.points = {p0, p1, p2};
    mElements.append(element);
}

void BezierPath::ensureSubpathStarted()
{
    // After a close, drawing goes on from the start of the closed subpath: move (1,1), line (5,1),
    // close, line (3,3) gets a move to (1,1) before the last line. In an empty path the move goes
    // to (0,0). The walks in bounds, reversing and conversion thus find a move at the head of such
    // a subpath.
    if (mElements.isEmpty() || mElements.last().type == PathElementType::ClosePath)
        append(PathElementType::MoveTo, currentPoint());
}

void BezierPath::moveToPoint(QPointF point)
{
    append(PathElementType::MoveTo, point);
}

void BezierPath::lineToPoint(QPointF point)
{
    ensureSubpathStarted();
    append(PathElementType::LineTo, point);
}

void BezierPath::curveToPoint(QPointF endPoint, QPointF controlPoint1, QPointF controlPoint2)
{
    ensureSubpathStarted();
    // Stored as both controls, then the end, unlike the order of the parameters. currentPoint and
    // the conversions read the end from the third place.
    append(PathElementType::CurveTo, controlPoint1, controlPoint2, endPoint);
}

void BezierPath::closePath()
{
    // An empty path has no subpath to close, so the list never starts with a close added here.
    if (!mElements.isEmpty())
        append(PathElementType::ClosePath, {});
}

void BezierPath::removeAllPoints()
{
    // Only the elements go; winding rule, flatness and line dash stay.
    mElements.clear();
}

void BezierPath::appendBezierPathWithRect(const QRectF &rect)
{
    // A rectangle of negative width or height is turned round first, so the corners always run in
    // the same direction. The fourth side is drawn by the close, which gives a proper join at the
    // first corner.
    const QRectF r = rect.normalized();
    moveToPoint(QPointF(r.left(), r.top()));
    lineToPoint(QPointF(r.right(), r.top()));
    lineToPoint(QPointF(r.right(), r.bottom()));
    lineToPoint(QPointF(r.left(), r.bottom()));
    closePath();
}

void BezierPath::appendBezierPathWithOvalInRect(const QRectF &rect)
{
    const QRectF r = rect.normalized();
    const double rx = r.width() / 2, ry = r.height() / 2;
    const double cx = r.left() + rx, cy = r.top() + ry;
    const double kx = rx * kCircleControlFactor, ky = ry * kCircleControlFactor;
    // Four quarter curves, beginning at the largest x and going on to the largest y. Each control
    // lies on the tangent at its end point, so the quarters join smoothly. The direction is that
    // of the rectangle above, so under the NonZero rule one shape inside the other does not cut a
    // hole unless it is reversed.
    moveToPoint(QPointF(cx + rx, cy));
    curveToPoint(QPointF(cx, cy + ry), QPointF(cx + rx, cy + ky), QPointF(cx + kx, cy + ry));
    curveToPoint(QPointF(cx - rx, cy), QPointF(cx - kx, cy + ry), QPointF(cx - rx, cy + ky));
    curveToPoint(QPointF(cx, cy - ry), QPointF(cx - rx, cy - ky), QPointF(cx - kx, cy - ry));
    curveToPoint(QPointF(cx + rx, cy), QPointF(cx + kx, cy - ry), QPointF(cx + rx, cy - ky));
    closePath();
}

void BezierPath::appendBezierPathWithRoundedRect(const QRectF &rect, double xRadius, double yRadius)
{
    const QRectF r = rect.normalized();
    // Normalising made the sides non-negative, which std::clamp needs for its limits to be in
    // order. A radius of 8 on a width of 10 becomes 5, and the straight parts of the top and
    // bottom shrink to no length.
    const double rx = std::clamp(xRadius, 0.0, r.width() / 2);
    const double ry = std::clamp(yRadius, 0.0, r.height() / 2);
    // With either radius zero there is no corner to round, so the plain rectangle is used, without
    // empty curves.
    if (rx <= 0.0 || ry <= 0.0) {
        appendBezierPathWithRect(r);
        return;
    }
    const double kx = rx * kCircleControlFactor, ky = ry * kCircleControlFactor;
    const double x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    // Starts after the first corner and runs edge, corner, edge, corner; the last curve ends where
    // the move began.
    moveToPoint(QPointF(x0 + rx, y0));
    lineToPoint(QPointF(x1 - rx, y0));
    curveToPoint(QPointF(x1, y0 + ry), QPointF(x1 - rx + kx, y0), QPointF(x1, y0 + ry - ky));
    lineToPoint(QPointF(x1, y1 - ry));
    curveToPoint(QPointF(x1 - rx, y1), QPointF(x1, y1 - ry + ky), QPointF(x1 - rx + kx, y1));
    lineToPoint(QPointF(x0 + rx, y1));
    curveToPoint(QPointF(x0, y1 - ry), QPointF(x0 + rx - kx, y1), QPointF(x0, y1 - ry + ky));
    lineToPoint(QPointF(x0, y0 + ry));
    curveToPoint(QPointF(x0 + rx, y0), QPointF(x0, y0 + ry - ky), QPointF(x0 + rx - kx, y0));
    closePath();
}

void BezierPath::appendBezierPathWithArcWithCenter(QPointF center, double radius, double startAngle,
                                                   double endAngle, bool clockwise)
{
    // The sweep is measured in the direction of drawing and brought into 0 to 360. From 350 to 10
    // degrees it is -340 + 360 = 20 counterclockwise and 340 clockwise. Exactly 360 is kept, so 0
    // to 360 counterclockwise is a full circle, while equal angles give 0.
    double sweep = clockwise ? startAngle - endAngle : endAngle - startAngle;
    while (sweep < 0.0)
        sweep += 360.0;
    while (sweep > 360.0)
        sweep -= 360.0;
    const double direction = clockwise ? -1.0 : 1.0;

    auto pointAt = [&](double degrees) {
        const double a = qDegreesToRadians(degrees);
        return QPointF(center.x() + radius * std::cos(a), center.y() + radius * std::sin(a));
    };
    const QPointF start = pointAt(startAngle);
    // An open subpath is joined to the arc by a straight line; otherwise the arc starts a subpath
    // of its own. This happens for a zero sweep too, which adds just this point.
    if (isEmpty() || mElements.last().type == PathElementType::ClosePath)
        moveToPoint(start);
    else
        lineToPoint(start);

    // No piece spans more than a quarter turn, beyond which one cubic follows a circle poorly: 100
    // degrees gives two pieces of 50. The small deduction keeps 90 degrees with a rounding error
    // from becoming two.
    const int segments = sweep > 0.0 ? int(std::ceil(sweep / 90.0 - 1e-9)) : 0;
    if (segments == 0)
        return;
    const double step = direction * sweep / segments;
    // Control points along the tangents at a distance of 4/3 tan(angle/4) of the radius.
    const double k = 4.0 / 3.0 * std::tan(qDegreesToRadians(step) / 4.0) * radius;
    double angle = startAngle;
    for (int i = 0; i < segments; ++i) {
        const double a0 = qDegreesToRadians(angle);
        const double a1 = qDegreesToRadians(angle + step);
        const QPointF p0 = pointAt(angle);
        // The last end point is computed from the whole sweep, not from the angle summed up step
        // by step, so rounding does not build up there.
        const QPointF p3 =
            i + 1 == segments ? pointAt(startAngle + direction * sweep) : pointAt(angle + step);
        const QPointF c1 = p0 + QPointF(-std::sin(a0), std::cos(a0)) * k;
        const QPointF c2 = p3 - QPointF(-std::sin(a1), std::cos(a1)) * k;
        curveToPoint(p3, c1, c2);
        angle += step;
    }
}

void BezierPath::appendBezierPathWithPoints(const QList<QPointF> &points)
{
    // Always starts a new subpath and leaves it open; an empty list adds nothing.
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i == 0)
            moveToPoint(points[i]);
        else
            lineToPoint(points[i]);
    }
}

void BezierPath::appendBezierPath(const BezierPath &other)
{
    // Only elements are taken over; this path keeps its own winding rule and other settings. No
    // line is drawn between the two, as the other path brings its own move.
    mElements.append(other.mElements);
}

void BezierPath::appendBezierPath(const BezierPath &other, const QTransform &transform)
{
    // An index rather than an iterator, because the append may move the list's storage.
    const qsizetype first = mElements.size();
    mElements.append(other.mElements);
    for (auto e = mElements.begin() + first; e != mElements.end(); ++e)
        for (int i = 0; i < e->pointCount(); ++i)
            e->points[i] = transform.map(e->points[i]);
}

void BezierPath::appendBezierPathWithGlyph(quint32 glyph, const QRawFont &font)
{
    // Taken before anything is added. The outline is placed here, but there is no advance:
    // afterwards the current point is where the outline ended, so the caller must move to the next
    // origin before the next glyph.
    const QPointF origin = currentPoint();
    // Qt's glyph outlines run y down from the baseline.
    BezierPath outline = fromQPainterPath(font.pathForGlyph(glyph));
    // Maps (x, y) to (origin.x + x, origin.y - y): with the origin at (10,20), the outline point
    // (3,-7) lands at (13,27).
    outline.transformUsingAffineTransform(QTransform(1, 0, 0, -1, origin.x(), origin.y()));
    appendBezierPath(outline);
}

void BezierPath::checkIndex(int index) const
{
    if (index < 0 || index >= elementCount())
        throw std::out_of_range("path element index out of range");
}

PathElementType BezierPath::elementAtIndex(int index) const
{
    checkIndex(index);
    return mElements[index].type;
}

QPointF BezierPath::subpathStartBefore(int index) const
{
    // Searches backwards from the index, itself included, so the nearest move wins. Without one
    // the answer is (0,0). The index must not be beyond the end, as it is not checked here.
    for (int i = index; i >= 0; --i)
        if (mElements[i].type == PathElementType::MoveTo)
            return mElements[i].points[0];
    return {};
}

PathElementType BezierPath::elementAtIndex(int index, QPointF *points) const
{
    checkIndex(index);
    const PathElement &element = mElements[index];
    if (points) {
        // A close reports one point, the start of its subpath, although pointCount gives 0 for it.
        // The caller's array therefore needs room for one point here and for three with a curve; a
        // null pointer asks for the type alone.
        if (element.type == PathElementType::ClosePath)
            points[0] = subpathStartBefore(index);
        else
            for (int i = 0; i < element.pointCount(); ++i)
                points[i] = element.points[i];
    }
    return element.type;
}

void BezierPath::setAssociatedPoints(const QPointF *points, int index)
{
    // The index is checked first, so a bad one throws even when no points are given.
    checkIndex(index);
    if (!points)
        return;
    PathElement &element = mElements[index];
    // Nothing is written for a close. Its point follows by itself when the move at the head of its
    // subpath is changed.
    for (int i = 0; i < element.pointCount(); ++i)
        element.points[i] = points[i];
}

QPointF BezierPath::currentPoint() const
{
    if (mElements.isEmpty())
        return {};
    const PathElement &last = mElements.last();
    switch (last.type) {
    case PathElementType::MoveTo:
    case PathElementType::LineTo:
        return last.points[0];
    case PathElementType::CurveTo:
        return last.points[2];
    case PathElementType::ClosePath:
        // Closing returns to the subpath's start, so the last element's own points are of no use
        // here.
        return subpathStartBefore(elementCount() - 1);
    }
    return {};
}

// Gives the tight box: a curve counts with its end point and the places where x or y turns, not
// with its controls. Its start needs no including, as the element before has done so. For a single
// point the box has no size.
QRectF BezierPath::bounds() const
{
    if (mElements.isEmpty())
        return {};
    double minX = qInf(), minY = qInf(), maxX = -qInf(), maxY = -qInf();
    QPointF current;
    for (const PathElement &e : mElements) {
        switch (e.type) {
        case PathElementType::MoveTo:
        case PathElementType::LineTo:
            current = e.points[0];
            includePoint(current, minX, minY, maxX, maxY);
            break;
        case PathElementType::CurveTo: {
            const QPointF p0 = current, p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
            Extrema extrema;
            cubicExtrema(p0.x(), p1.x(), p2.x(), p3.x(), extrema);
            cubicExtrema(p0.y(), p1.y(), p2.y(), p3.y(), extrema);
            for (int i = 0; i < extrema.count; ++i)
                includePoint(cubicPoint(p0, p1, p2, p3, extrema.ts[size_t(i)]), minX, minY, maxX, maxY);
            includePoint(p3, minX, minY, maxX, maxY);
            current = p3;
            break;
        }
        // Adds no point, because the closing line runs between two points already included. The
        // current point can be left alone, since a segment after a close is preceded by a move.
        case PathElementType::ClosePath:
            break;
        }
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

// Encloses the box from bounds, as a curve stays within the hull of its controls, and needs no
// solving for turning points, but can be larger.
QRectF BezierPath::controlPointBounds() const
{
    if (mElements.isEmpty())
        return {};
    double minX = qInf(), minY = qInf(), maxX = -qInf(), maxY = -qInf();
    for (const PathElement &e : mElements)
        for (int i = 0; i < e.pointCount(); ++i)
            includePoint(e.points[i], minX, minY, maxX, maxY);
    // Still the starting infinities: no element had a point. Returning them would give a
    // meaningless rectangle.
    if (minX > maxX)
        return {};
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

bool BezierPath::containsPoint(QPointF point) const
{
    // Builds a new QPainterPath on every call, so many tests against one path are better made on
    // one converted path. The winding rule is respected, and Qt takes open subpaths as closed.
    return toQPainterPath().contains(point);
}

BezierPath BezierPath::bezierPathByFlatteningPath() const
{
    BezierPath result = *this;
    result.mElements.clear();
    result.mElements.reserve(mElements.size());
    const double flatness = mFlatness > 0.0 ? mFlatness : kDefaultFlatness;
    struct Piece {
        QPointF p0, p1, p2, p3;
        int depth;
    };
    // Pieces still to be split wait here instead of in recursive calls. It is empty again after
    // each curve, so one stack serves them all.
    std::vector<Piece> stack;
    QPointF current, subpathStart;
    for (const PathElement &e : mElements) {
        switch (e.type) {
        case PathElementType::MoveTo:
            subpathStart = e.points[0];
            [[fallthrough]];
        case PathElementType::LineTo:
            result.mElements.append(e);
            current = e.points[0];
            break;
        case PathElementType::ClosePath:
            result.mElements.append(e);
            current = subpathStart;
            break;
        case PathElementType::CurveTo:
            // The curve lies in the hull of its control points, so once both controls are within the
            // flatness of the chord, so is every point of the curve.
            stack.push_back({current, e.points[0], e.points[1], e.points[2], 0});
            while (!stack.empty()) {
                const Piece piece = stack.back();
                stack.pop_back();
                const bool flat = withinOfLine(piece.p1, piece.p0, piece.p3, flatness) &&
                                  withinOfLine(piece.p2, piece.p0, piece.p3, flatness);
                // The depth limit makes the loop end even if a curve never tests as flat, as with
                // coordinates that are not numbers, where each comparison is false.
                if (flat || piece.depth >= 24) {
                    // The start of the piece is already the end of the previous line. The last
                    // piece keeps the curve's own end point, so no gap opens to the next element.
                    result.append(PathElementType::LineTo, piece.p3);
                    continue;
                }
                // Halving by midpoints: for (0,0), (0,4), (4,4), (4,0) they are a (0,2), m (2,4),
                // d (4,2), then b (1,3), c (3,3) and finally s (2,3), the curve's point at t =
                // 0.5. Each half is again a cubic, with s as the shared end.
                const QPointF a = lerp(piece.p0, piece.p1, 0.5), m = lerp(piece.p1, piece.p2, 0.5),
                              d = lerp(piece.p2, piece.p3, 0.5);
                const QPointF b = lerp(a, m, 0.5), c = lerp(m, d, 0.5);
                const QPointF s = lerp(b, c, 0.5);
                // Second half first so that the first half comes off the stack next.
                stack.push_back({s, c, d, piece.p3, piece.depth + 1});
                stack.push_back({piece.p0, a, b, s, piece.depth + 1});
            }
            current = e.points[2];
            break;
        }
    }
    return result;
}

BezierPath BezierPath::bezierPathByReversingPath() const
{
    BezierPath result = *this;
    result.mElements.clear();
    result.mElements.reserve(mElements.size());

    // An element stores only where it ends. Reversing needs the start as well, since that becomes
    // the end.
    struct Segment {
        PathElementType type;
        QPointF from, c1, c2, to;
    };
    // Each subpath is turned round by itself and they stay in their order, so only the direction
    // changes, which matters under the NonZero rule.
    int i = 0;
    const int count = elementCount();
    while (i < count) {
        // One subpath: its move (when it has one), its segments, and whether it ends with a close.
        QPointF start = mElements[i].type == PathElementType::MoveTo ? mElements[i].points[0] : QPointF();
        if (mElements[i].type == PathElementType::MoveTo)
            ++i;
        QList<Segment> segments;
        QPointF current = start;
        bool closed = false;
        for (; i < count && mElements[i].type != PathElementType::MoveTo; ++i) {
            const PathElement &e = mElements[i];
            if (e.type == PathElementType::LineTo) {
                segments.append({PathElementType::LineTo, current, {}, {}, e.points[0]});
                current = e.points[0];
            } else if (e.type == PathElementType::CurveTo) {
                segments.append({PathElementType::CurveTo, current, e.points[0], e.points[1], e.points[2]});
                current = e.points[2];
            } else {
                closed = true;
                // The break skips the loop's own increment, so the close has to be stepped over
                // here or it would be met again as a subpath of its own.
                ++i;
                break;
            }
        }
        if (!closed) {
            // Open: from the last point back to the start.
            result.moveToPoint(current);
            // Move A, line B, curve to C becomes move C, curve to B, line A. A curve's controls
            // change places, because the one near its old end is now near its start.
            for (int s = int(segments.size()) - 1; s >= 0; --s) {
                const Segment &seg = segments[s];
                if (seg.type == PathElementType::LineTo)
                    result.append(PathElementType::LineTo, seg.from);
                else
                    result.append(PathElementType::CurveTo, seg.c2, seg.c1, seg.from);
            }
            continue;
        }
        // Closed: the closing line becomes an explicit first segment of the reversed loop (unless it has
        // no length), and a reversed segment that ends as a line back at the start is left to the close.
        if (current != start)
            segments.append({PathElementType::LineTo, current, {}, {}, start});
        result.moveToPoint(start);
        for (int s = int(segments.size()) - 1; s >= 0; --s) {
            const Segment &seg = segments[s];
            // Only a line can be left to the close; a curve as the first segment has to be written
            // out to keep its shape.
            if (s == 0 && seg.type == PathElementType::LineTo)
                break;
            if (seg.type == PathElementType::LineTo)
                result.append(PathElementType::LineTo, seg.from);
            else
                result.append(PathElementType::CurveTo, seg.c2, seg.c1, seg.from);
        }
        result.append(PathElementType::ClosePath, {});
    }
    return result;
}

void BezierPath::transformUsingAffineTransform(const QTransform &transform)
{
    // Mapping the controls is enough, since a cubic with affinely mapped points is the mapped
    // curve. This does not hold for a perspective transform.
    for (PathElement &e : mElements)
        for (int i = 0; i < e.pointCount(); ++i)
            e.points[i] = transform.map(e.points[i]);
}

BezierPath BezierPath::transformed(const QTransform &transform) const
{
    BezierPath result = *this;
    result.transformUsingAffineTransform(transform);
    return result;
}

QPainterPath BezierPath::toQPainterPath() const
{
    QPainterPath path;
    // Only the winding rule and the elements are carried over; line dash and flatness have no
    // place in a QPainterPath.
    path.setFillRule(mWindingRule == WindingRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    for (const PathElement &e : mElements) {
        switch (e.type) {
        case PathElementType::MoveTo:
            path.moveTo(e.points[0]);
            break;
        case PathElementType::LineTo:
            path.lineTo(e.points[0]);
            break;
        case PathElementType::CurveTo:
            path.cubicTo(e.points[0], e.points[1], e.points[2]);
            break;
        case PathElementType::ClosePath:
            // Where Qt leaves its current point after this does not matter, since a later segment
            // in the list is preceded by its own move.
            path.closeSubpath();
            break;
        }
    }
    return path;
}

void BezierPath::setLineDash(const QList<double> &pattern, double phase)
{
    // Pattern and phase are stored as given, without any check, and do not change the elements.
    mLineDash = pattern;
    mLineDashPhase = phase;
}

} // namespace platform
