#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QTransform>

#include <array>

namespace platform {

// Element kinds in their stored numbering (paths are written to documents by these numbers).
enum class PathElementType { MoveTo = 0, LineTo = 1, CurveTo = 2, ClosePath = 3 };

enum class LineCapStyle { Butt = 0, Round = 1, Square = 2 };
enum class LineJoinStyle { Miter = 0, Round = 1, Bevel = 2 };
enum class WindingRule { NonZero = 0, EvenOdd = 1 };

// One element: a move or a line has one point (index 0); a curve has its first control point, its
// second control point and its end point (0, 1, 2); a close has none.
struct PathElement {
    PathElementType type = PathElementType::MoveTo;
    std::array<QPointF, 3> points{};

    int pointCount() const;
    bool operator==(const PathElement &other) const;
};

// A Bézier path in model space (y up): an ordered list of move, line, curve and close elements together
// with the attributes it is stroked and filled with. A value: copies are independent.
//
// Every subpath starts with a move: a line or a curve appended to an empty path, or after a close, first
// gets a move to the current point (the origin, or the start of the closed subpath).
class BezierPath {
public:
    static constexpr double kDefaultFlatness = 0.6;
    static constexpr double kDefaultMiterLimit = 10.0;
    // Control-point distance for a quarter circle of radius 1 drawn as one cubic curve.
    static constexpr double kCircleControlFactor = 0.5522847498;

    BezierPath() = default;

    static BezierPath bezierPathWithRect(const QRectF &rect);
    static BezierPath bezierPathWithOvalInRect(const QRectF &rect);
    static BezierPath bezierPathWithRoundedRect(const QRectF &rect, double xRadius, double yRadius);
    // A path of the painter path's elements; closed subpaths of the painter path end with a close.
    static BezierPath fromQPainterPath(const QPainterPath &path);

    // Construction.
    void moveToPoint(QPointF point);
    void lineToPoint(QPointF point);
    void curveToPoint(QPointF endPoint, QPointF controlPoint1, QPointF controlPoint2);
    void closePath();
    void removeAllPoints();
    // Move to the rectangle's origin, lines counter-clockwise round it, close.
    void appendBezierPathWithRect(const QRectF &rect);
    // Move to (maxX, midY), four quarter curves counter-clockwise, close.
    void appendBezierPathWithOvalInRect(const QRectF &rect);
    // Move to (minX + rx, minY), then sides and quarter-ellipse corners counter-clockwise, close. The radii
    // are limited to half the width and half the height; zero radii give the plain rectangle.
    void appendBezierPathWithRoundedRect(const QRectF &rect, double xRadius, double yRadius);
    // Angles in degrees, counter-clockwise positive. A line to the arc's start (a move on an empty path or
    // after a close), then curves of at most 90 degrees each. Counter-clockwise arcs run from the start
    // angle up to the end angle (plus whole turns until it is not below the start), clockwise arcs the
    // other way; the sweep is at most one full turn.
    void appendBezierPathWithArcWithCenter(QPointF center, double radius, double startAngle, double endAngle,
                                           bool clockwise = false);
    // Move to the first point, lines to the others.
    void appendBezierPathWithPoints(const QList<QPointF> &points);
    void appendBezierPath(const BezierPath &other);
    // The same with the other's points mapped by the transform, without a transformed copy.
    void appendBezierPath(const BezierPath &other, const QTransform &transform);
    // The glyph's outline (y up) with its baseline origin at the current point.
    void appendBezierPathWithGlyph(quint32 glyph, const QRawFont &font);

    // Element access. Out-of-range indices throw std::out_of_range and change nothing.
    int elementCount() const { return int(mElements.size()); }
    const QList<PathElement> &elements() const { return mElements; }
    PathElementType elementAtIndex(int index) const;
    // Copies the element's points into points (three entries; may be null). A close reports the start of
    // its subpath as its point.
    PathElementType elementAtIndex(int index, QPointF *points) const;
    // Replaces the points of the element at index (as many as its kind has).
    void setAssociatedPoints(const QPointF *points, int index);

    bool isEmpty() const { return mElements.isEmpty(); }
    // The end of the last element (the subpath start after a close); the origin for an empty path.
    QPointF currentPoint() const;

    // Tight bounds of the curves; the null rectangle for an empty path.
    QRectF bounds() const;
    // Bounds of every stored point, control points included.
    QRectF controlPointBounds() const;
    // Inside under the path's winding rule; open subpaths count as closed.
    bool containsPoint(QPointF point) const;

    // Moves, lines and closes only: every curve replaced by lines that stay within the path's flatness of it.
    BezierPath bezierPathByFlatteningPath() const;
    // Each subpath traversed backwards, subpaths kept in their order; closed subpaths stay closed.
    BezierPath bezierPathByReversingPath() const;
    void transformUsingAffineTransform(const QTransform &transform);
    BezierPath transformed(const QTransform &transform) const;

    // For painting with Qt; the fill rule follows the winding rule.
    QPainterPath toQPainterPath() const;
    // Appends a painter path's elements (a glyph outline, a stroke outline) as they are.
    void appendQPainterPath(const QPainterPath &path);

    // Stroke and fill attributes.
    double lineWidth() const { return mLineWidth; }
    void setLineWidth(double width) { mLineWidth = width; }
    LineCapStyle lineCapStyle() const { return mLineCapStyle; }
    void setLineCapStyle(LineCapStyle style) { mLineCapStyle = style; }
    LineJoinStyle lineJoinStyle() const { return mLineJoinStyle; }
    void setLineJoinStyle(LineJoinStyle style) { mLineJoinStyle = style; }
    double miterLimit() const { return mMiterLimit; }
    void setMiterLimit(double limit) { mMiterLimit = limit; }
    // Lengths in path units, alternately painted and skipped; an empty pattern is a solid line.
    const QList<double> &lineDash() const { return mLineDash; }
    double lineDashPhase() const { return mLineDashPhase; }
    void setLineDash(const QList<double> &pattern, double phase);
    WindingRule windingRule() const { return mWindingRule; }
    void setWindingRule(WindingRule rule) { mWindingRule = rule; }
    double flatness() const { return mFlatness; }
    void setFlatness(double flatness) { mFlatness = flatness; }

    // Same elements (exact points) and same attributes.
    bool operator==(const BezierPath &other) const = default;

private:
    void append(PathElementType type, QPointF p0, QPointF p1 = {}, QPointF p2 = {});
    void ensureSubpathStarted();
    void checkIndex(int index) const;
    QPointF subpathStartBefore(int index) const;

    QList<PathElement> mElements;
    double mLineWidth = 1.0;
    LineCapStyle mLineCapStyle = LineCapStyle::Butt;
    LineJoinStyle mLineJoinStyle = LineJoinStyle::Miter;
    double mMiterLimit = kDefaultMiterLimit;
    QList<double> mLineDash;
    double mLineDashPhase = 0.0;
    WindingRule mWindingRule = WindingRule::NonZero;
    double mFlatness = kDefaultFlatness;
};

} // namespace platform
