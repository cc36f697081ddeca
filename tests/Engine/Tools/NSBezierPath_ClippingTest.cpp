#include "Engine/Tools/NSBezierPath_Clipping.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <numbers>

using namespace NSBezierPath_Clipping;
using platform::BezierPath;
using platform::PathElementType;
using platform::WindingRule;

namespace {

// Area enclosed by polygon contours whose holes run against their outlines (as the clipper answers).
double area(const Polygon &polygon)
{
    double total = 0.0;
    for (const QList<QPointF> &c : polygon)
        for (qsizetype i = 0; i < c.size(); ++i) {
            const QPointF a = c[i], b = c[(i + 1) % c.size()];
            total += a.x() * b.y() - b.x() * a.y();
        }
    return std::abs(total) / 2.0;
}

double area(const BezierPath &path)
{
    return area(gpcPolygon(path).value_or(Polygon()));
}

BezierPath rect(double x, double y, double w, double h)
{
    return BezierPath::bezierPathWithRect(QRectF(x, y, w, h));
}

TEST(NSBezierPath_ClippingTest, BooleansOfShapesWithKnownAreas)
{
    const double pi = std::numbers::pi;
    const BezierPath ring =
        pathFromDifferenceWithPath(BezierPath::bezierPathWithOvalInRect({0, 0, 100, 100}),
                                   BezierPath::bezierPathWithOvalInRect({25, 25, 50, 50}));
    const struct {
        const char *name;
        BezierPath result;
        double expectedArea, tolerance;
        int contours;
    } cases[] = {
        {"union of overlapping squares", pathFromUnionWithPath(rect(0, 0, 10, 10), rect(5, 5, 10, 10)), 175,
         1e-9, 1},
        {"intersection", pathFromIntersectionWithPath(rect(0, 0, 10, 10), rect(5, 5, 10, 10)), 25, 1e-9, 1},
        {"exclusive or", pathFromPath(rect(0, 0, 10, 10), rect(5, 5, 10, 10), kExclusiveOr), 150, 1e-9, 2},
        {"difference leaves a frame", pathFromDifferenceWithPath(rect(0, 0, 10, 10), rect(2, 2, 6, 6)), 64,
         1e-9, 2},
        {"disjoint intersection", pathFromIntersectionWithPath(rect(0, 0, 1, 1), rect(5, 5, 1, 1)), 0, 0, 0},
        {"minus a larger path", pathFromDifferenceWithPath(rect(2, 2, 1, 1), rect(0, 0, 10, 10)), 0, 0, 0},
        // Flattened curves lose at most the flatness times their perimeter.
        {"ring", ring, pi * (50 * 50 - 25 * 25), kClippingFlatness * 2 * pi * 75, 2},
        // The bar adds the hole's middle band (496.63) and two slivers outside the outer circle (0.83 each).
        {"ring united with a bar across its hole", pathFromUnionWithPath(ring, rect(0, 45, 100, 10)),
         pi * (50 * 50 - 25 * 25) + 496.63 + 1.67, kClippingFlatness * 2 * pi * 75, 3},
        {"unknown operation", pathFromPath(rect(0, 0, 1, 1), rect(0, 0, 1, 1), 9), 0, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(countSubPaths(c.result), c.contours) << c.name;
        EXPECT_NEAR(area(c.result), c.expectedArea, c.tolerance) << c.name;
        if (c.contours > 0) {
            EXPECT_EQ(c.result.windingRule(), WindingRule::EvenOdd) << c.name;
        }
    }
}

TEST(NSBezierPath_ClippingTest, UnionOutlinesBothSquaresWithEightVertices)
{
    const BezierPath united = pathFromUnionWithPath(rect(0, 0, 10, 10), rect(5, 5, 10, 10));
    const std::optional<Polygon> polygon = gpcPolygon(united);
    ASSERT_TRUE(polygon);
    ASSERT_EQ(polygon->size(), 1);
    EXPECT_EQ(polygon->first().size(), 9); // eight corners and the start again from the close
    EXPECT_EQ(united.bounds(), QRectF(0, 0, 15, 15));
    EXPECT_TRUE(united.containsPoint({12, 12}));
    EXPECT_FALSE(united.containsPoint({12, 2}));

    const BezierPath meet = pathFromIntersectionWithPath(rect(0, 0, 10, 10), rect(5, 5, 10, 10));
    EXPECT_EQ(meet.bounds(), QRectF(5, 5, 5, 5));
}

TEST(NSBezierPath_ClippingTest, DifferenceIsDrawnAsAFrame)
{
    const BezierPath frame = pathFromDifferenceWithPath(rect(0, 0, 10, 10), rect(2, 2, 6, 6));
    EXPECT_TRUE(frame.containsPoint({1, 1}));
    EXPECT_FALSE(frame.containsPoint({5, 5}));
    EXPECT_FALSE(frame.containsPoint({11, 5}));
}

TEST(NSBezierPath_ClippingTest, OperandsKeepTheirWindingRules)
{
    // Two overlapping squares in one path: under non-zero the overlap is inside, under even-odd a hole.
    BezierPath twice = rect(0, 0, 10, 10);
    twice.appendBezierPath(rect(5, 5, 10, 10));
    const BezierPath far = rect(100, 100, 1, 1);
    twice.setWindingRule(WindingRule::NonZero);
    EXPECT_NEAR(area(pathFromUnionWithPath(twice, far)), 176, 1e-9);
    twice.setWindingRule(WindingRule::EvenOdd);
    EXPECT_NEAR(area(pathFromUnionWithPath(twice, far)), 151, 1e-9);
}

TEST(NSBezierPath_ClippingTest, PolygonsFollowTheSubpaths)
{
    const std::optional<Polygon> square = gpcPolygon(rect(0, 0, 1, 1));
    ASSERT_TRUE(square);
    ASSERT_EQ(square->size(), 1);
    EXPECT_EQ(square->first(), (QList<QPointF>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}));

    BezierPath open;
    open.appendBezierPathWithPoints({{0, 0}, {5, 0}, {5, 5}});
    open.appendBezierPathWithPoints({{10, 10}, {20, 10}});
    const std::optional<Polygon> polygon = gpcPolygon(open);
    ASSERT_TRUE(polygon);
    EXPECT_EQ(*polygon, (Polygon{{{0, 0}, {5, 0}, {5, 5}}, {{10, 10}, {20, 10}}}));

    // Curves are flattened to within the flatness: every vertex of a circle's polygon lies on it.
    const std::optional<Polygon> circle =
        gpcPolygon(BezierPath::bezierPathWithOvalInRect({-50, -50, 100, 100}));
    ASSERT_TRUE(circle);
    EXPECT_GT(circle->first().size(), 16);
    for (const QPointF &v : circle->first())
        EXPECT_NEAR(std::hypot(v.x(), v.y()), 50.0, 0.1);

    const BezierPath back = bezierPathWithGPCPolygon({{{0, 0}, {1, 0}, {0, 1}}, {}});
    EXPECT_EQ(back.elementCount(), 4);
    EXPECT_EQ(back.elementAtIndex(3), PathElementType::ClosePath);
}

TEST(NSBezierPath_ClippingTest, SubpathCounts)
{
    BezierPath path;
    path.moveToPoint({0, 0});
    path.lineToPoint({1, 0});
    path.lineToPoint({1, 1});
    path.closePath();
    path.moveToPoint({5, 5});
    path.moveToPoint({6, 6});
    EXPECT_EQ(countSubPaths(path), 3);
    EXPECT_EQ(countSubPaths(BezierPath()), 0);
    EXPECT_EQ(subPathCountStartingAtElement(path, 0), 4);
    EXPECT_EQ(subPathCountStartingAtElement(path, 2), 2);
    EXPECT_EQ(subPathCountStartingAtElement(path, 4), 1);
    EXPECT_EQ(subPathCountStartingAtElement(path, 9), 0);
}

TEST(NSBezierPath_ClippingTest, NonFiniteCoordinatesGiveAnEmptyResult)
{
    BezierPath broken;
    broken.moveToPoint({0, 0});
    broken.lineToPoint({qInf(), 1});
    broken.lineToPoint({1, 1});
    EXPECT_TRUE(pathFromUnionWithPath(broken, rect(0, 0, 1, 1)).isEmpty());
}

TEST(NSBezierPath_ClippingTest, RoundedRectLimitsItsRadius)
{
    const BezierPath path = bezierPathWithRoundedRect({10, 20, 100, 40}, 50);
    EXPECT_NEAR(path.bounds().x(), 10, 1e-9);
    EXPECT_NEAR(path.bounds().y(), 20, 1e-9);
    EXPECT_NEAR(path.bounds().width(), 100, 1e-9);
    EXPECT_NEAR(path.bounds().height(), 40, 1e-9);
    // r = 20: the short sides are arcs only (their straight pieces have no length).
    EXPECT_EQ(path.elements().at(0).points[0], QPointF(10, 40));
    EXPECT_EQ(path.elements().at(1).points[0], QPointF(10, 40));
    EXPECT_NEAR(area(path), 4000 - (4 - std::numbers::pi) * 400,
                kClippingFlatness * 2 * std::numbers::pi * 20);
    for (double x : {30.0, 60.0, 90.0}) {
        EXPECT_TRUE(path.containsPoint({x, 20.01})) << x;
        EXPECT_TRUE(path.containsPoint({x, 59.99})) << x;
    }
    EXPECT_FALSE(path.containsPoint({10.5, 20.5}));

    const BezierPath small = bezierPathWithRoundedRect({0, 0, 100, 100}, 10);
    EXPECT_TRUE(small.containsPoint({50, 0.01}));
    EXPECT_FALSE(small.containsPoint({0.5, 0.5}));
    EXPECT_TRUE(small.containsPoint({0.5, 50}));
}

TEST(QuartzExtensionTest, DrawingFormClosesOnlyAnOpenLastSubpath)
{
    EXPECT_FALSE(quartzPath(BezierPath()).has_value());

    BezierPath line;
    line.moveToPoint({0, 0});
    line.lineToPoint({10, 0});
    const QPainterPath closed = quartzPath(line).value();
    ASSERT_EQ(closed.elementCount(), 3);
    EXPECT_EQ(QPointF(closed.elementAt(2)), QPointF(0, 0));

    // A trailing move: only its one-point subpath is closed, the line stays open.
    BezierPath trailing = line;
    trailing.moveToPoint({0, 0});
    const BezierPath form = QuartzExtension::closedDrawingForm(trailing);
    ASSERT_EQ(form.elementCount(), 4);
    EXPECT_EQ(form.elementAtIndex(3), PathElementType::ClosePath);
    const QPainterPath open = quartzPath(trailing).value();
    EXPECT_EQ(open.elementCount(), 3);
    EXPECT_EQ(QPointF(open.elementAt(1)), QPointF(10, 0));

    BezierPath closedAlready = rect(0, 0, 1, 1);
    EXPECT_EQ(QuartzExtension::closedDrawingForm(closedAlready).elements(), closedAlready.elements());
}

TEST(QuartzExtensionTest, ValidPathsHaveArea)
{
    BezierPath horizontal;
    horizontal.moveToPoint({0, 5});
    horizontal.lineToPoint({10, 5});
    EXPECT_FALSE(QuartzExtension::isValidPath(horizontal));
    EXPECT_FALSE(QuartzExtension::isValidPath(BezierPath()));
    EXPECT_TRUE(QuartzExtension::isValidPath(rect(0, 0, 1, 1)));
}

} // namespace
