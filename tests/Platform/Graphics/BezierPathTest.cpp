#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/StrokedOutline.h"

#include <QtMath>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using platform::BezierPath;
using platform::PathElementType;
using platform::WindingRule;

namespace {

using T = PathElementType;

std::vector<T> typesOf(const BezierPath &path)
{
    std::vector<T> types;
    for (int i = 0; i < path.elementCount(); ++i)
        types.push_back(path.elementAtIndex(i));
    return types;
}

QPointF pointOf(const BezierPath &path, int element, int index)
{
    QPointF points[3];
    path.elementAtIndex(element, points);
    return points[index];
}

void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

// Distance from p to a cubic: the nearest of many samples, refined by ternary search around it.
double distanceToCurve(QPointF p, QPointF p0, QPointF p1, QPointF p2, QPointF p3)
{
    auto distanceAt = [&](double t) {
        const double u = 1 - t;
        const QPointF c = p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
        return std::hypot(c.x() - p.x(), c.y() - p.y());
    };
    const int samples = 2000;
    int best = 0;
    for (int i = 1; i <= samples; ++i)
        if (distanceAt(double(i) / samples) < distanceAt(double(best) / samples))
            best = i;
    double lo = std::max(0.0, (best - 1.0) / samples), hi = std::min(1.0, (best + 1.0) / samples);
    for (int i = 0; i < 100; ++i) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (distanceAt(a) < distanceAt(b))
            hi = b;
        else
            lo = a;
    }
    return distanceAt((lo + hi) / 2);
}

} // namespace

TEST(BezierPath, RectangleIsAMoveThreeLinesAndACloseCounterClockwise)
{
    const BezierPath path = BezierPath::bezierPathWithRect(QRectF(10, 20, 30, 40));
    EXPECT_EQ(typesOf(path), (std::vector<T>{T::MoveTo, T::LineTo, T::LineTo, T::LineTo, T::ClosePath}));
    const QPointF expected[] = {{10, 20}, {40, 20}, {40, 60}, {10, 60}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pointOf(path, i, 0), expected[i]);
    EXPECT_EQ(pointOf(path, 4, 0), QPointF(10, 20)); // a close reports its subpath's start
    EXPECT_EQ(path.bounds(), QRectF(10, 20, 30, 40));
}

TEST(BezierPath, OvalStartsAtTheRightmostPointWithFourQuarterCurves)
{
    const BezierPath path = BezierPath::bezierPathWithOvalInRect(QRectF(0, 0, 200, 100));
    EXPECT_EQ(typesOf(path),
              (std::vector<T>{T::MoveTo, T::CurveTo, T::CurveTo, T::CurveTo, T::CurveTo, T::ClosePath}));
    const double k = BezierPath::kCircleControlFactor;
    expectNear(pointOf(path, 0, 0), {200, 50});
    // Counter-clockwise in y-up space: right, top, left, bottom, right.
    expectNear(pointOf(path, 1, 0), {200, 50 + 50 * k});
    expectNear(pointOf(path, 1, 1), {100 + 100 * k, 100});
    expectNear(pointOf(path, 1, 2), {100, 100});
    expectNear(pointOf(path, 2, 2), {0, 50});
    expectNear(pointOf(path, 3, 2), {100, 0});
    expectNear(pointOf(path, 4, 2), {200, 50});
}

TEST(BezierPath, OvalBoundsAreTheRectWhileControlBoundsAreTheSame)
{
    // For an axis-aligned oval the control points stay inside the rectangle too; a rotated oval shows the
    // difference between the tight bounds and the control-point bounds.
    BezierPath oval = BezierPath::bezierPathWithOvalInRect(QRectF(-50, -50, 100, 100));
    const QRectF tight = oval.bounds();
    EXPECT_NEAR(tight.left(), -50, 1e-9);
    EXPECT_NEAR(tight.right(), 50, 1e-9);
    EXPECT_NEAR(tight.top(), -50, 1e-9);
    EXPECT_NEAR(tight.bottom(), 50, 1e-9);

    QTransform rotate;
    rotate.rotate(45);
    oval.transformUsingAffineTransform(rotate);
    // A circle's bounds keep the radius under rotation (within the cubic's approximation error).
    const QRectF rotatedTight = oval.bounds();
    EXPECT_NEAR(rotatedTight.width(), 100, 0.1);
    EXPECT_NEAR(rotatedTight.height(), 100, 0.1);
    const QRectF control = oval.controlPointBounds();
    EXPECT_GT(control.width(), 100 + 5);
    EXPECT_TRUE(control.contains(rotatedTight));
}

TEST(BezierPath, RoundedRectangleIsLinesAndQuarterCurves)
{
    const BezierPath path = BezierPath::bezierPathWithRoundedRect(QRectF(0, 0, 100, 50), 10, 10);
    EXPECT_EQ(typesOf(path), (std::vector<T>{T::MoveTo, T::LineTo, T::CurveTo, T::LineTo, T::CurveTo,
                                             T::LineTo, T::CurveTo, T::LineTo, T::CurveTo, T::ClosePath}));
    EXPECT_EQ(pointOf(path, 0, 0), QPointF(10, 0));
    EXPECT_EQ(pointOf(path, 1, 0), QPointF(90, 0));
    EXPECT_EQ(pointOf(path, 2, 2), QPointF(100, 10));
    EXPECT_EQ(pointOf(path, 3, 0), QPointF(100, 40));
    EXPECT_EQ(pointOf(path, 4, 2), QPointF(90, 50));
    EXPECT_EQ(pointOf(path, 8, 2), QPointF(10, 0));
    EXPECT_EQ(path.bounds(), QRectF(0, 0, 100, 50));

    // Each radius is limited to half its side (elliptical corners); no radius is the plain rectangle.
    const BezierPath capsule = BezierPath::bezierPathWithRoundedRect(QRectF(0, 0, 100, 40), 60, 60);
    EXPECT_EQ(pointOf(capsule, 0, 0), QPointF(50, 0));
    EXPECT_EQ(pointOf(capsule, 2, 2), QPointF(100, 20));
    EXPECT_EQ(BezierPath::bezierPathWithRoundedRect(QRectF(0, 0, 10, 10), 0, 0),
              BezierPath::bezierPathWithRect(QRectF(0, 0, 10, 10)));
}

TEST(BezierPath, ArcsAreSplitIntoCurvesOfAtMostNinetyDegrees)
{
    struct Case {
        double start, end;
        bool clockwise;
        int curves;
        QPointF endPoint;
    };
    const Case cases[] = {
        {0, 90, false, 1, {0, 10}},
        {0, 180, false, 2, {-10, 0}},
        {0,
         100,
         false,
         2,
         {10 * std::cos(qDegreesToRadians(100.0)), 10 * std::sin(qDegreesToRadians(100.0))}},
        {270, 90, false, 2, {0, 10}},
        {0, 270, true, 1, {0, -10}},
        {180, 90, true, 1, {0, 10}},
        {0, 360, false, 4, {10, 0}},
        {90, 90, false, 0, {0, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end << (c.clockwise ? " clockwise" : ""));
        BezierPath path;
        path.appendBezierPathWithArcWithCenter(QPointF(0, 0), 10, c.start, c.end, c.clockwise);
        ASSERT_EQ(path.elementCount(), 1 + c.curves);
        EXPECT_EQ(path.elementAtIndex(0), T::MoveTo);
        for (int i = 1; i <= c.curves; ++i)
            EXPECT_EQ(path.elementAtIndex(i), T::CurveTo);
        expectNear(path.currentPoint(), c.endPoint, 1e-9);
        // Every curve stays on the circle (the cubic's error is far below 0.01 of the radius).
        const BezierPath flat = path.bezierPathByFlatteningPath();
        for (int i = 0; i < flat.elementCount(); ++i) {
            const QPointF p = pointOf(flat, i, 0);
            EXPECT_NEAR(std::hypot(p.x(), p.y()), 10, 0.01);
        }
    }
    // On a path that already has a current point the arc starts with a line.
    BezierPath joined;
    joined.moveToPoint(QPointF(-20, 0));
    joined.appendBezierPathWithArcWithCenter(QPointF(0, 0), 10, 180, 0, true);
    EXPECT_EQ(typesOf(joined), (std::vector<T>{T::MoveTo, T::LineTo, T::CurveTo, T::CurveTo}));
    expectNear(pointOf(joined, 1, 0), {-10, 0});
    // Clockwise over the top from 180 to 0 degrees.
    expectNear(pointOf(joined, 2, 2), {0, 10});
}

TEST(BezierPath, SegmentsAfterACloseStartWithAMoveToTheSubpathStart)
{
    BezierPath path;
    path.lineToPoint(QPointF(5, 5)); // from the origin
    path.closePath();
    path.lineToPoint(QPointF(7, 0));
    EXPECT_EQ(typesOf(path), (std::vector<T>{T::MoveTo, T::LineTo, T::ClosePath, T::MoveTo, T::LineTo}));
    EXPECT_EQ(pointOf(path, 0, 0), QPointF(0, 0));
    EXPECT_EQ(pointOf(path, 3, 0), QPointF(0, 0));
    EXPECT_EQ(path.currentPoint(), QPointF(7, 0));
}

TEST(BezierPath, ElementAccessAndReplacement)
{
    BezierPath path;
    path.moveToPoint(QPointF(0, 0));
    path.curveToPoint(QPointF(30, 0), QPointF(10, 10), QPointF(20, 10));
    QPointF points[3];
    EXPECT_EQ(path.elementAtIndex(1, points), T::CurveTo);
    EXPECT_EQ(points[0], QPointF(10, 10));
    EXPECT_EQ(points[1], QPointF(20, 10));
    EXPECT_EQ(points[2], QPointF(30, 0));

    const QPointF replacement[3] = {{1, 2}, {3, 4}, {5, 6}};
    path.setAssociatedPoints(replacement, 1);
    EXPECT_EQ(pointOf(path, 1, 1), QPointF(3, 4));
    EXPECT_EQ(path.currentPoint(), QPointF(5, 6));
    path.setAssociatedPoints(replacement, 0); // a move takes only the first point
    EXPECT_EQ(pointOf(path, 0, 0), QPointF(1, 2));

    const BezierPath before = path;
    EXPECT_THROW(path.elementAtIndex(2), std::out_of_range);
    EXPECT_THROW(path.elementAtIndex(-1, points), std::out_of_range);
    EXPECT_THROW(path.setAssociatedPoints(replacement, 5), std::out_of_range);
    EXPECT_EQ(path, before);
}

TEST(BezierPath, FlatteningStaysWithinTheFlatness)
{
    const QPointF p0(0, 0), p1(50, 200), p2(150, -120), p3(200, 30);
    for (double flatness : {0.6, 0.1, 0.01}) {
        SCOPED_TRACE(flatness);
        BezierPath path;
        path.moveToPoint(p0);
        path.curveToPoint(p3, p1, p2);
        path.setFlatness(flatness);
        const BezierPath flat = path.bezierPathByFlatteningPath();
        EXPECT_EQ(flat.elementAtIndex(0), T::MoveTo);
        EXPECT_EQ(pointOf(flat, flat.elementCount() - 1, 0), p3);
        QPointF previous = p0;
        for (int i = 1; i < flat.elementCount(); ++i) {
            ASSERT_EQ(flat.elementAtIndex(i), T::LineTo);
            const QPointF p = pointOf(flat, i, 0);
            // The vertices lie on the curve and every segment stays within the flatness of it.
            EXPECT_LT(distanceToCurve(p, p0, p1, p2, p3), 1e-3);
            for (double s : {0.25, 0.5, 0.75})
                EXPECT_LE(distanceToCurve(previous + (p - previous) * s, p0, p1, p2, p3), flatness + 1e-3);
            previous = p;
        }
    }
    // Finer flatness, more segments; moves, lines and closes pass through.
    BezierPath oval = BezierPath::bezierPathWithOvalInRect(QRectF(0, 0, 100, 100));
    oval.setLineWidth(3);
    const int coarse = oval.bezierPathByFlatteningPath().elementCount();
    oval.setFlatness(0.01);
    const BezierPath fine = oval.bezierPathByFlatteningPath();
    EXPECT_GT(fine.elementCount(), coarse);
    EXPECT_EQ(fine.elementAtIndex(fine.elementCount() - 1), T::ClosePath);
    EXPECT_EQ(fine.lineWidth(), 3);
}

TEST(BezierPath, ReversingTwiceGivesTheOriginal)
{
    BezierPath mixed;
    mixed.moveToPoint(QPointF(0, 0));
    mixed.lineToPoint(QPointF(10, 0));
    mixed.curveToPoint(QPointF(20, 10), QPointF(15, 0), QPointF(20, 5));
    mixed.moveToPoint(QPointF(50, 50));
    mixed.lineToPoint(QPointF(60, 50));
    mixed.lineToPoint(QPointF(60, 60));
    mixed.closePath();
    const BezierPath paths[] = {mixed, BezierPath::bezierPathWithRect(QRectF(0, 0, 10, 20)),
                                BezierPath::bezierPathWithOvalInRect(QRectF(0, 0, 10, 20)),
                                BezierPath::bezierPathWithRoundedRect(QRectF(0, 0, 40, 20), 5, 5)};
    for (const BezierPath &path : paths) {
        EXPECT_EQ(path.bezierPathByReversingPath().bezierPathByReversingPath(), path);
        EXPECT_EQ(path.bezierPathByReversingPath().bounds(), path.bounds());
    }

    const BezierPath reversed = mixed.bezierPathByReversingPath();
    EXPECT_EQ(typesOf(reversed), (std::vector<T>{T::MoveTo, T::CurveTo, T::LineTo, T::MoveTo, T::LineTo,
                                                 T::LineTo, T::ClosePath}));
    EXPECT_EQ(pointOf(reversed, 0, 0), QPointF(20, 10));
    EXPECT_EQ(pointOf(reversed, 1, 0), QPointF(20, 5)); // controls swap
    EXPECT_EQ(pointOf(reversed, 1, 1), QPointF(15, 0));
    EXPECT_EQ(pointOf(reversed, 1, 2), QPointF(10, 0));
    EXPECT_EQ(pointOf(reversed, 2, 0), QPointF(0, 0));
    // The closed triangle runs the other way round from the same start.
    EXPECT_EQ(pointOf(reversed, 3, 0), QPointF(50, 50));
    EXPECT_EQ(pointOf(reversed, 4, 0), QPointF(60, 60));
    EXPECT_EQ(pointOf(reversed, 5, 0), QPointF(60, 50));
}

TEST(BezierPath, RingContainmentUnderBothWindingRules)
{
    struct Case {
        bool innerReversed;
        WindingRule rule;
        bool holeInside;
    };
    const Case cases[] = {
        {false, WindingRule::EvenOdd, false},
        {false, WindingRule::NonZero, true},
        {true, WindingRule::EvenOdd, false},
        {true, WindingRule::NonZero, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "reversed " << c.innerReversed << " rule " << int(c.rule));
        BezierPath ring = BezierPath::bezierPathWithOvalInRect(QRectF(-100, -100, 200, 200));
        const BezierPath inner = BezierPath::bezierPathWithOvalInRect(QRectF(-50, -50, 100, 100));
        ring.appendBezierPath(c.innerReversed ? inner.bezierPathByReversingPath() : inner);
        ring.setWindingRule(c.rule);
        EXPECT_EQ(ring.containsPoint(QPointF(0, 0)), c.holeInside);
        EXPECT_TRUE(ring.containsPoint(QPointF(75, 0)));
        EXPECT_TRUE(ring.containsPoint(QPointF(0, -75)));
        EXPECT_FALSE(ring.containsPoint(QPointF(90, 90))); // outside the outer circle, inside its box
        EXPECT_FALSE(ring.containsPoint(QPointF(150, 0)));
    }
}

TEST(BezierPath, TransformMovesEveryPointAndKeepsAttributes)
{
    BezierPath path;
    path.moveToPoint(QPointF(1, 0));
    path.curveToPoint(QPointF(0, 1), QPointF(1, 0.5), QPointF(0.5, 1));
    path.closePath();
    path.setLineWidth(4);
    path.setLineDash({2, 1}, 0.5);
    QTransform transform;
    transform.translate(10, 20);
    transform.rotate(90);
    transform.scale(2, 2);
    const BezierPath moved = path.transformed(transform);
    expectNear(pointOf(moved, 0, 0), {10, 22});
    expectNear(pointOf(moved, 1, 0), {9, 22});
    expectNear(pointOf(moved, 1, 1), {8, 21});
    expectNear(pointOf(moved, 1, 2), {8, 20});
    EXPECT_EQ(moved.elementAtIndex(2), T::ClosePath);
    EXPECT_EQ(moved.lineWidth(), 4);
    EXPECT_EQ(moved.lineDash(), (QList<double>{2, 1}));
    EXPECT_EQ(pointOf(path, 0, 0), QPointF(1, 0)); // the original is untouched
}

TEST(BezierPath, CopiesAreIndependentAndCompareByValue)
{
    BezierPath original = BezierPath::bezierPathWithRect(QRectF(0, 0, 1, 1));
    original.setLineCapStyle(platform::LineCapStyle::Round);
    BezierPath copy = original;
    EXPECT_EQ(copy, original);
    copy.lineToPoint(QPointF(5, 5));
    EXPECT_NE(copy, original);
    EXPECT_EQ(original.elementCount(), 5);
    BezierPath attributes = original;
    attributes.setMiterLimit(3);
    EXPECT_NE(attributes, original);
}

TEST(BezierPath, EmptyPath)
{
    BezierPath path;
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(path.currentPoint(), QPointF(0, 0));
    EXPECT_TRUE(path.bounds().isNull());
    EXPECT_TRUE(path.controlPointBounds().isNull());
    EXPECT_FALSE(path.containsPoint(QPointF(0, 0)));
    path.closePath();
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(path.bezierPathByFlatteningPath().isEmpty());
    EXPECT_TRUE(path.bezierPathByReversingPath().isEmpty());
    EXPECT_TRUE(platform::strokedOutline(path).isEmpty());
}

TEST(BezierPath, PainterPathRoundTrip)
{
    BezierPath path;
    path.moveToPoint(QPointF(0, 0));
    path.lineToPoint(QPointF(10, 0));
    path.curveToPoint(QPointF(20, 10), QPointF(15, 0), QPointF(20, 5));
    path.setWindingRule(WindingRule::EvenOdd);
    const QPainterPath painterPath = path.toQPainterPath();
    EXPECT_EQ(painterPath.fillRule(), Qt::OddEvenFill);
    EXPECT_EQ(BezierPath::fromQPainterPath(painterPath).elements(), path.elements());

    // A painter path's closed subpath comes back ending with a close.
    const BezierPath rect = BezierPath::bezierPathWithRect(QRectF(0, 0, 5, 5));
    const BezierPath back = BezierPath::fromQPainterPath(rect.toQPainterPath());
    EXPECT_EQ(back.elementAtIndex(back.elementCount() - 1), T::ClosePath);
    EXPECT_EQ(back.bounds(), rect.bounds());
}

TEST(StrokedOutline, OutlineCoversTheStrokeWithItsAttributes)
{
    BezierPath line;
    line.moveToPoint(QPointF(0, 0));
    line.lineToPoint(QPointF(100, 0));
    line.setLineWidth(10);

    struct Case {
        platform::LineCapStyle cap;
        QRectF bounds;
    };
    const Case cases[] = {
        {platform::LineCapStyle::Butt, QRectF(0, -5, 100, 10)},
        {platform::LineCapStyle::Square, QRectF(-5, -5, 110, 10)},
        {platform::LineCapStyle::Round, QRectF(-5, -5, 110, 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.cap));
        line.setLineCapStyle(c.cap);
        const BezierPath outline = platform::strokedOutline(line);
        const QRectF b = outline.bounds();
        EXPECT_NEAR(b.left(), c.bounds.left(), 0.01);
        EXPECT_NEAR(b.right(), c.bounds.right(), 0.01);
        EXPECT_NEAR(b.top(), c.bounds.top(), 0.01);
        EXPECT_NEAR(b.bottom(), c.bounds.bottom(), 0.01);
        EXPECT_TRUE(outline.containsPoint(QPointF(50, 4)));
        EXPECT_FALSE(outline.containsPoint(QPointF(50, 6)));
    }

    // A dash of 20 on, 10 off in path units, whatever the width.
    line.setLineCapStyle(platform::LineCapStyle::Butt);
    line.setLineDash({20, 10}, 0);
    const BezierPath dashed = platform::strokedOutline(line);
    EXPECT_TRUE(dashed.containsPoint(QPointF(10, 0)));
    EXPECT_FALSE(dashed.containsPoint(QPointF(25, 0)));
    EXPECT_TRUE(dashed.containsPoint(QPointF(35, 0)));

    // A 30 degree corner (miter ratio 1 / sin 15 degrees, about 3.9) is mitred under a limit of 10 and
    // bevelled under a limit of 2.
    BezierPath corner;
    corner.moveToPoint(QPointF(0, 0));
    corner.lineToPoint(QPointF(100, 0));
    corner.lineToPoint(QPointF(100 - 100 * std::cos(qDegreesToRadians(30.0)), 50));
    corner.setLineWidth(4);
    corner.setMiterLimit(10);
    const double mitred = platform::strokedOutline(corner).bounds().right();
    corner.setMiterLimit(2);
    const double bevelled = platform::strokedOutline(corner).bounds().right();
    EXPECT_GT(mitred, 106);
    EXPECT_LT(bevelled, 103);
}

TEST(BezierPath, AnArcAfterACloseStartsANewSubpath)
{
    BezierPath path = BezierPath::bezierPathWithRect(QRectF(0, 0, 10, 10));
    path.appendBezierPathWithArcWithCenter(QPointF(50, 50), 10, 0, 90);
    EXPECT_EQ(path.elementAtIndex(5), T::MoveTo);
    EXPECT_EQ(pointOf(path, 5, 0), QPointF(60, 50));
    EXPECT_EQ(path.elementAtIndex(6), T::CurveTo);
}
