#include "Engine/Tools/Geometry.h"
#include "Engine/Tools/QuartzExtension.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <numbers>

using platform::BezierPath;
using platform::PathElement;
using platform::PathElementType;

namespace {

constexpr PathElementType M = PathElementType::MoveTo, L = PathElementType::LineTo,
                          C = PathElementType::CurveTo, Z = PathElementType::ClosePath;

BezierPath line(QPointF a, QPointF b)
{
    BezierPath path;
    path.moveToPoint(a);
    path.lineToPoint(b);
    return path;
}

BezierPath quarterCircle()
{
    BezierPath path;
    path.moveToPoint({100, 0});
    path.curveToPoint({0, 100}, {100, 55.23}, {55.23, 100});
    return path;
}

// Kinds and end points of the elements, for compact expectations.
struct Expected {
    PathElementType type;
    QPointF point;
};

void expectElements(const BezierPath &path, std::initializer_list<Expected> expected, double tolerance = 1e-9)
{
    ASSERT_EQ(path.elementCount(), int(expected.size()));
    int i = 0;
    for (const Expected &e : expected) {
        EXPECT_EQ(path.elementAtIndex(i), e.type) << "element " << i;
        if (e.type != Z) {
            QPointF points[3];
            const bool curve = path.elementAtIndex(i, points) == C;
            const QPointF p = curve ? points[2] : points[0];
            EXPECT_NEAR(p.x(), e.point.x(), tolerance) << "element " << i;
            EXPECT_NEAR(p.y(), e.point.y(), tolerance) << "element " << i;
        }
        ++i;
    }
}

TEST(GeometryTest, LengthsAgainstAnalyticValues)
{
    BezierPath unitSquare = BezierPath::bezierPathWithRect({0, 0, 1, 1});
    BezierPath collinear;
    collinear.moveToPoint({0, 0});
    collinear.curveToPoint({3, 0}, {1, 0}, {2, 0});
    const BezierPath circle = BezierPath::bezierPathWithOvalInRect({-100, -100, 200, 200});
    const struct {
        const char *name;
        BezierPath path;
        double expected, tolerance;
    } cases[] = {
        {"line 3-4-5", line({0, 0}, {3, 4}), 5.0, 0.0},
        {"unit square with its close", unitSquare, 4.0, 0.0},
        {"cubic along its chord", collinear, 3.0, 0.0},
        {"cubic quarter circle", quarterCircle(), 157.10, 0.01},
        {"circle of radius 100", circle, 2 * std::numbers::pi * 100, 0.4},
        {"empty", BezierPath(), 0.0, 0.0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(Geometry::length(c.path), c.expected, c.tolerance) << c.name;

    // A tighter error converges on the cubic's true length (a little above the arc's 157.0796).
    EXPECT_NEAR(Geometry::lengthWithMaximumError(quarterCircle(), 1e-6), 157.1023, 0.001);
    // An error of 0 still ends.
    EXPECT_NEAR(Geometry::lengthWithMaximumError(quarterCircle(), 0.0), 157.1023, 0.001);
}

TEST(GeometryTest, SubdivisionKeepsTheEnds)
{
    const CubicCurve curve{QPointF(0, 0), QPointF(10, 30), QPointF(40, 30), QPointF(50, 0)};
    CubicCurve first, second;
    subdivideBezierAtT(curve, first, second, 0.3);
    EXPECT_EQ(first[0], curve[0]);
    EXPECT_EQ(second[3], curve[3]);
    EXPECT_EQ(first[3], second[0]);
    const double total = lengthOfBezier(curve, 1e-4);
    for (double target : {5.0, total / 2, total - 3}) {
        subdivideBezierAtLength(curve, first, second, target, 0.1);
        EXPECT_NEAR(lengthOfBezier(first, 1e-4), target, 0.1) << target;
    }
    // Beyond the curve the bisection stops at its end.
    subdivideBezierAtLength(curve, first, second, total + 50, 0.1);
    EXPECT_NEAR(first[3].x(), 50, 1e-6);
}

TEST(GeometryTest, TrimmingALine)
{
    const BezierPath path = line({0, 0}, {10, 0});
    expectElements(Geometry::bezierPathByTrimmingToLength(path, 4), {{M, {0, 0}}, {L, {4, 0}}, {M, {0, 0}}});
    expectElements(Geometry::bezierPathByTrimmingToLength(path, 10), {{M, {0, 0}}, {L, {10, 0}}});
    expectElements(Geometry::bezierPathByTrimmingToLength(path, 12), {{M, {0, 0}}, {L, {10, 0}}});
    expectElements(Geometry::bezierPathByTrimmingToLength(path, -3), {{M, {0, 0}}, {L, {0, 0}}, {M, {0, 0}}});
    expectElements(Geometry::bezierPathByTrimmingFromLength(path, 4), {{M, {4, 0}}, {L, {10, 0}}});
    EXPECT_TRUE(Geometry::bezierPathByTrimmingFromLength(path, 10).isEmpty());
    EXPECT_TRUE(Geometry::bezierPathByTrimmingFromLength(path, 11).isEmpty());
}

TEST(GeometryTest, TrimmingAtTheWholeLengthKeepsOrDropsEverything)
{
    BezierPath path = quarterCircle();
    path.lineToPoint({0, 0});
    path.closePath();
    const double whole = Geometry::length(path);
    EXPECT_EQ(Geometry::bezierPathByTrimmingToLength(path, whole).elements(), path.elements());
    EXPECT_TRUE(Geometry::bezierPathByTrimmingFromLength(path, whole).isEmpty());
}

TEST(GeometryTest, TrimmedPiecesMeasureWhatWasAsked)
{
    const BezierPath circle = BezierPath::bezierPathWithOvalInRect({-100, -100, 200, 200});
    const double whole = Geometry::length(circle);
    for (double at : {1.0, 100.0, 157.0, 400.0, 600.0}) {
        const BezierPath head = Geometry::bezierPathByTrimmingToLength(circle, at);
        const BezierPath tail = Geometry::bezierPathByTrimmingFromLength(circle, at);
        EXPECT_NEAR(Geometry::length(head), at, 0.2) << at;
        EXPECT_NEAR(Geometry::length(tail), whole - at, 0.2) << at;
        // Both pieces meet at the same point on the circle, at the arc angle of the cut.
        const QPointF cut = Geometry::firstPoint(tail);
        EXPECT_NEAR(std::hypot(cut.x(), cut.y()), 100, 0.05) << at;
        EXPECT_NEAR(std::atan2(cut.y(), cut.x()), std::remainder(at / 100, 2 * std::numbers::pi), 0.005)
            << at;
        EXPECT_EQ(head.elements().last().type, M) << "trailing move back at the start";
    }
}

TEST(GeometryTest, TrimmingFromInsideAClosedSubpathDoesNotCloseOverTheCut)
{
    const BezierPath square = BezierPath::bezierPathWithRect({0, 0, 1, 1});
    const BezierPath tail = Geometry::bezierPathByTrimmingFromLength(square, 0.5);
    expectElements(tail, {{M, {0.5, 0}}, {L, {1, 0}}, {L, {1, 1}}, {L, {0, 1}}, {L, {0, 0}}});
    EXPECT_DOUBLE_EQ(Geometry::length(tail), 3.5);

    // A cut inside the close itself, and a whole later subpath that keeps its close.
    BezierPath two = square;
    two.appendBezierPathWithRect({5, 5, 1, 1});
    expectElements(Geometry::bezierPathByTrimmingFromLength(two, 3.5), {{M, {0, 0.5}},
                                                                        {L, {0, 0}},
                                                                        {M, {5, 5}},
                                                                        {L, {6, 5}},
                                                                        {L, {6, 6}},
                                                                        {L, {5, 6}},
                                                                        {L, {5, 5}},
                                                                        {Z, {}}});
}

TEST(GeometryTest, EndPointsAndStartDirection)
{
    BezierPath path = line({1, 2}, {4, 6});
    path.curveToPoint({9, 9}, {5, 5}, {7, 7});
    EXPECT_EQ(Geometry::firstPoint(path), QPointF(1, 2));
    EXPECT_EQ(Geometry::lastPoint(path), QPointF(9, 9));
    EXPECT_EQ(Geometry::firstPoint(BezierPath()), QPointF());
    EXPECT_EQ(Geometry::lastPoint(BezierPath()), QPointF());
    EXPECT_EQ(Geometry::slopeStartingPath(path), double(std::atan2(4.0f, 3.0f)));
    EXPECT_EQ(Geometry::slopeStartingPath(BezierPath()), 0.0);
    BezierPath single;
    single.moveToPoint({3, 3});
    EXPECT_EQ(Geometry::slopeStartingPath(single), 0.0);
}

TEST(GeometryTest, ArrowHeadsFollowTheFormulas)
{
    const BezierPath shaft = line({0, 0}, {100, 0});
    const double c = 10 * std::cos(std::numbers::pi / 6), s = 10 * std::sin(std::numbers::pi / 6);
    expectElements(Geometry::bezierPathWithArrowHeadForStartOfLength(shaft, 10, 30, true),
                   {{M, {c, -s}}, {L, {0, 0}}, {L, {c, s}}, {Z, {}}});
    expectElements(Geometry::bezierPathWithArrowHeadForStartOfLength(shaft, 10, 30, false),
                   {{M, {c, -s}}, {L, {0, 0}}, {L, {c, s}}});
    expectElements(Geometry::bezierPathWithArrowHeadForEndOfLength(shaft, 10, 30, true),
                   {{M, {100 - c, s}}, {L, {100, 0}}, {L, {100 - c, -s}}, {Z, {}}});

    // Along a curve the sides follow the curve's first piece: their far ends lie s from the tip.
    const BezierPath head = Geometry::bezierPathWithArrowHeadForStartOfLength(quarterCircle(), 20, 25, true);
    const QPointF tip(100, 0);
    ASSERT_EQ(head.elementCount(), 4);
    EXPECT_EQ(head.elements().at(0).type, M);
    EXPECT_NEAR(QLineF(head.elements().at(0).points[0], tip).length(), 19.9, 0.2);
    EXPECT_EQ(head.elements().at(1).type, C);
    EXPECT_NEAR(QLineF(head.elements().at(1).points[2], tip).length(), 0, 1e-9);
    EXPECT_EQ(head.elements().at(2).type, C);
    EXPECT_NEAR(QLineF(head.elements().at(2).points[2], tip).length(), 19.9, 0.2);
    EXPECT_EQ(head.elements().at(3).type, Z);
}

TEST(GeometryTest, AppendingWithoutTheInitialMove)
{
    BezierPath path = line({0, 0}, {1, 0});
    BezierPath other = line({5, 5}, {6, 6});
    other.moveToPoint({7, 7});
    Geometry::appendBezierPathRemovingInitialMoveToPoint(path, other);
    expectElements(path, {{M, {0, 0}}, {L, {1, 0}}, {L, {6, 6}}, {M, {7, 7}}});
}

TEST(GeometryTest, ShapeConstructors)
{
    expectElements(Geometry::bezierPathWithParallelogramInRect({0, 0, 100, 50}),
                   {{M, {0, 0}}, {L, {25, 50}}, {L, {100, 50}}, {L, {75, 0}}, {Z, {}}});
    expectElements(Geometry::bezierPathWithDiamondInRect({0, 0, 100, 50}),
                   {{M, {50, 0}}, {L, {100, 25}}, {L, {50, 50}}, {L, {0, 25}}, {Z, {}}});

    const BezierPath wide = Geometry::bezierPathWithRoundedRectInRect({0, 0, 100, 40});
    EXPECT_NEAR(wide.bounds().width(), 100, 1e-9);
    EXPECT_NEAR(wide.bounds().height(), 40, 1e-9);
    // Straight sides from x = 20 to x = 80, semicircles of radius 20 at the ends.
    int straight = 0;
    QPointF current;
    for (const PathElement &e : wide.elements()) {
        if (e.type == L && QLineF(current, e.points[0]).length() > 1e-9) {
            EXPECT_NEAR(std::abs(e.points[0].x() - current.x()), 60, 1e-9);
            EXPECT_EQ(e.points[0].y(), current.y());
            ++straight;
        }
        if (e.type != Z)
            current = e.type == C ? e.points[2] : e.points[0];
    }
    EXPECT_EQ(straight, 2);
    EXPECT_TRUE(wide.containsPoint({2, 20}));
    EXPECT_FALSE(wide.containsPoint({2, 2}));

    const BezierPath tall = Geometry::bezierPathWithRoundedRectInRect({0, 0, 40, 100});
    EXPECT_NEAR(tall.bounds().height(), 100, 1e-9);
    EXPECT_FALSE(tall.containsPoint({2, 2}));
    EXPECT_TRUE(tall.containsPoint({20, 2}));
    EXPECT_EQ(Geometry::bezierPathWithRoundedRectInRect({0, 0, 40, 40}).elements(),
              BezierPath::bezierPathWithOvalInRect({0, 0, 40, 40}).elements());
}

TEST(GeometryTest, UnitSquareTransform)
{
    const BezierPath vertical = line({10, 20}, {10, 70});
    const QTransform t = Geometry::cannonicalTransformForPath(&vertical);
    EXPECT_EQ(t.map(QPointF(10, 20)), QPointF(-0.5, -0.5));
    EXPECT_EQ(t.map(QPointF(10, 70)), QPointF(-0.5, 0.5));
    const BezierPath box = BezierPath::bezierPathWithRect({-4, 2, 8, 4});
    const QTransform b = Geometry::cannonicalTransformForPath(&box);
    EXPECT_EQ(b.map(QPointF(4, 6)), QPointF(0.5, 0.5));
    EXPECT_EQ(b.map(QPointF(0, 4)), QPointF(0, 0));
    EXPECT_EQ(Geometry::cannonicalTransformForPath(nullptr).map(QPointF(0, 0)), QPointF(-0.5, -0.5));
}

TEST(GeometryTest, RotatedCopies)
{
    BezierPath path = quarterCircle();
    path.setLineWidth(3);
    EXPECT_EQ(Geometry::rotatedPath(path, 0.0, {5, 5}), path);
    const BezierPath turned = Geometry::rotatedPath(line({10, 0}, {20, 0}), std::numbers::pi / 2, {10, 0});
    EXPECT_NEAR(turned.elements().at(1).points[0].x(), 10, 1e-12);
    EXPECT_NEAR(turned.elements().at(1).points[0].y(), 10, 1e-12);
}

TEST(GeometryTest, StrokedOutlineOfTheDrawingForm)
{
    BezierPath corner;
    corner.appendBezierPathWithPoints({{0, 0}, {100, 0}, {100, 100}});
    corner.setLineWidth(4);
    // The drawing form closes the open corner, so its diagonal is stroked too ...
    const BezierPath outline = Geometry::strokedPath(corner);
    EXPECT_TRUE(outline.containsPoint({50, 0}));
    EXPECT_TRUE(outline.containsPoint({50, 50}));
    EXPECT_NEAR(outline.bounds().top(), -2, 0.01);
    // ... while a cut corner ends in a one-point subpath and has no segment back to its start.
    BezierPath shaft = Geometry::bezierPathByTrimmingToLength(corner, 150);
    shaft.setLineWidth(4);
    const BezierPath shaftOutline = Geometry::strokedPath(shaft);
    EXPECT_TRUE(shaftOutline.containsPoint({100, 40}));
    EXPECT_FALSE(shaftOutline.containsPoint({50, 50}));
    EXPECT_FALSE(shaftOutline.containsPoint({100, 60}));
    EXPECT_TRUE(Geometry::strokedPath(BezierPath()).isEmpty());
}

TEST(GeometryTest, PainterPathsConvertElementByElement)
{
    QPainterPath painter;
    painter.moveTo(0, 0);
    painter.cubicTo(1, 2, 3, 4, 5, 6);
    painter.lineTo(0, 6);
    painter.closeSubpath();
    painter.moveTo(10, 10);
    painter.lineTo(20, 10);
    const BezierPath path = Geometry::bezierPathWithCGPath(painter);
    expectElements(
        path, {{M, {0, 0}}, {C, {5, 6}}, {L, {0, 6}}, {L, {0, 0}}, {Z, {}}, {M, {10, 10}}, {L, {20, 10}}});
    EXPECT_EQ(path.elements().at(1).points[0], QPointF(1, 2));
    EXPECT_EQ(path.elements().at(1).points[1], QPointF(3, 4));
}

// Pixels painted by a full fill after the clip was set up, in model space (y up).
QImage fillAfter(const std::function<void(platform::GraphicsContext &)> &clip)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        platform::GraphicsContext context(&image);
        clip(context);
        context.setFillColor(platform::Color::colorWithCalibratedRed(1, 0, 0, 1));
        context.fillRect({0, 0, 100, 100});
    }
    return image;
}

bool painted(const QImage &image, int x, int modelY)
{
    return qAlpha(image.pixel(x, image.height() - 1 - modelY)) > 0;
}

TEST(GeometryTest, InverseClipsReplaceOrNarrow)
{
    const BezierPath hole = BezierPath::bezierPathWithRect({40, 40, 20, 20});
    const BezierPath oval = BezierPath::bezierPathWithOvalInRect({0, 0, 100, 100});

    const QImage replaced = fillAfter([&](platform::GraphicsContext &context) {
        context.clipToPath(oval);
        Geometry::addInverseClip(hole, context);
    });
    EXPECT_FALSE(painted(replaced, 50, 50));
    EXPECT_TRUE(painted(replaced, 20, 50));
    EXPECT_TRUE(painted(replaced, 2, 2)) << "outside the oval but inside its bounding box";

    const QImage narrowed = fillAfter([&](platform::GraphicsContext &context) {
        context.clipToPath(oval);
        QuartzExtension::sumInverseClip(hole, context);
    });
    EXPECT_FALSE(narrowed.isNull());
    EXPECT_FALSE(painted(narrowed, 50, 50));
    EXPECT_TRUE(painted(narrowed, 20, 50));
    EXPECT_FALSE(painted(narrowed, 2, 2)) << "the old clip still holds";
}

TEST(GeometryTest, PathsSetIntoAContextCarryTheirLineAttributes)
{
    BezierPath path = line({10, 10}, {90, 10});
    path.setLineWidth(6);
    path.setLineCapStyle(platform::LineCapStyle::Round);
    path.setLineJoinStyle(platform::LineJoinStyle::Bevel);
    path.setLineDash({4, 2}, 1);

    EXPECT_THROW(Geometry::setQuartzPath(path), std::logic_error) << "no current context";

    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    platform::GraphicsContext context(&image);
    platform::GraphicsContext::CurrentScope scope(&context);
    context.addPath(line({0, 0}, {5, 5}));
    EXPECT_EQ(Geometry::setQuartzPath(path), &context);

    EXPECT_EQ(context.lineWidth(), 6);
    EXPECT_EQ(context.lineCap(), platform::LineCapStyle::Round);
    EXPECT_EQ(context.lineJoin(), platform::LineJoinStyle::Bevel);
    EXPECT_EQ(context.lineDash(), (QList<double>{4, 2}));
    EXPECT_EQ(context.lineDashPhase(), 1);
    const BezierPath back = Geometry::bezierPathWithPathFromContext(context);
    ASSERT_EQ(back.elementCount(), 2) << "a new path replaced the earlier one";
    QPointF points[3];
    EXPECT_EQ(back.elementAtIndex(1, points), L);
    EXPECT_EQ(points[0], QPointF(90, 10));

    Geometry::setQuartzPathInContext(line({0, 50}, {50, 50}), context, false);
    EXPECT_EQ(Geometry::bezierPathWithPathFromContext(context).elementCount(), 4)
        << "added to the current path";
}

} // namespace
