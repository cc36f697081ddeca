#include "Engine/Tools/GeometryFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

struct TwoPointCase {
    QPointF a, b;
    double expected;
};

TEST(GeometryFunctionsTest, LineLengthIsTakenInSinglePrecision)
{
    const TwoPointCase cases[] = {
        {{0, 0}, {3, 4}, 5.0},
        {{10, 10}, {10, 10}, 0.0},
        {{0, 0}, {1, 1}, double(std::sqrt(2.0f))}, // not the double sqrt(2)
        {{0.1, 0.0}, {0.4, 0.0}, double(float(0.4 - 0.1))},
        {{-2, -3}, {1, 1}, 5.0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LineLength(c.a, c.b), c.expected) << c.b.x() << "," << c.b.y();
    }
    EXPECT_NE(LineLength({0, 0}, {1, 1}), std::sqrt(2.0));
}

TEST(GeometryFunctionsTest, SlopeIsTakenInSinglePrecision)
{
    const TwoPointCase cases[] = {
        {{0, 0}, {3, 4}, double(std::atan2(4.0f, 3.0f))},
        {{0, 0}, {-1, 0}, double(std::atan2(0.0f, -1.0f))},
        {{5, 5}, {5, 0}, double(std::atan2(-5.0f, 0.0f))},
        {{0, 0}, {1, 1}, double(std::atan2(1.0f, 1.0f))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Slope(c.a, c.b), c.expected);
    EXPECT_NEAR(Slope({0, 0}, {3, 4}), 0.9273, 1e-4);
    EXPECT_NE(Slope({0, 0}, {3, 4}), std::atan2(4.0, 3.0));
}

TEST(GeometryFunctionsTest, EndPointUsesSinglePrecisionTrigonometry)
{
    EXPECT_EQ(EndPoint({1, 1}, 0.0, 10.0), QPointF(11, 1));
    // cos of the float nearest to pi/2 is about -4.37e-8, not the 6e-17 of double precision.
    const QPointF up = EndPoint({0, 0}, std::numbers::pi / 2, 10.0);
    EXPECT_EQ(up.x(), double(std::cos(float(std::numbers::pi / 2))) * 10.0);
    EXPECT_LT(up.x(), -4e-7);
    EXPECT_EQ(up.y(), 10.0);
}

TEST(GeometryFunctionsTest, OrthogonalPointSnapsToTheLongerAxis)
{
    const struct {
        QPointF b, expected;
    } cases[] = {
        {{60, 40}, {60, 10}},   {{20, 60}, {10, 60}},   {{40, 40}, {40, 10}}, // a tie is horizontal
        {{-50, 15}, {-50, 10}}, {{12, -90}, {10, -90}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrthogonalPoint({10, 10}, c.b), c.expected) << c.b.x() << "," << c.b.y();
}

TEST(GeometryFunctionsTest, MakePointEquidistantKeepsSigns)
{
    const struct {
        QSizeF size, expected;
    } cases[] = {
        {{-30, 10}, {-10, 10}},
        {{5, -20}, {5, -5}},
        {{0, 7}, {0, 0}},
        {{0, -7}, {0, -0.0}},
        {{-0.0, 7}, {-0.0, 0.0}},
        {{8, 8}, {8, 8}},
        {{0.1, 0.3}, {0.1, double(float(0.1))}}, // the magnitude goes through single precision
    };
    for (const auto &c : cases) {
        const QSizeF result = MakePointEquidistant(c.size);
        EXPECT_EQ(result.width(), c.expected.width()) << c.size.width() << "," << c.size.height();
        EXPECT_EQ(result.height(), c.expected.height()) << c.size.width() << "," << c.size.height();
        EXPECT_EQ(std::signbit(result.height()), std::signbit(c.expected.height()))
            << c.size.width() << "," << c.size.height();
    }
}

TEST(GeometryFunctionsTest, ScaleSizeWithFactorDivides)
{
    EXPECT_EQ(ScaleSizeWithFactor({10, -4}, 2.0), QSizeF(5, -2));
    EXPECT_EQ(ScaleSizeWithFactor({3, 3}, 0.5), QSizeF(6, 6));
}

TEST(GeometryFunctionsTest, RotationTransformTurnsAboutTheCentre)
{
    const struct {
        double angle;
        QPointF centre, point, expected;
    } cases[] = {
        {std::numbers::pi / 2, {10, 0}, {20, 0}, {10, 10}},
        {std::numbers::pi, {5, 5}, {0, 0}, {10, 10}},
        {0.0, {3, 4}, {7, 9}, {7, 9}},
        {-std::numbers::pi / 2, {0, 0}, {0, 1}, {1, 0}},
    };
    for (const auto &c : cases) {
        const QPointF p = RotationTransform(c.angle, c.centre).map(c.point);
        EXPECT_NEAR(p.x(), c.expected.x(), 1e-12);
        EXPECT_NEAR(p.y(), c.expected.y(), 1e-12);
    }
}

TEST(GeometryFunctionsTest, UnionOfTwoRectsTreatsOnlyTheZeroRectAsEmpty)
{
    const struct {
        QRectF a, b, expected;
    } cases[] = {
        {{0, 0, 0, 0}, {5, 5, 2, 2}, {5, 5, 2, 2}},
        {{5, 5, 2, 2}, {0, 0, 0, 0}, {5, 5, 2, 2}},
        {{0, 0, 1, 1}, {5, 5, 2, 2}, {0, 0, 7, 7}},
        {{20, 20, 0, 0}, {5, 5, 2, 2}, {5, 5, 15, 15}}, // an empty rectangle away from 0 still counts
        {{10, 10, -4, -4}, {0, 0, 1, 1}, {0, 0, 6, 6}}, // far corners are origin + size
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnionOfTwoRects(c.a, c.b), c.expected);
}

TEST(GeometryFunctionsTest, QuadrantMappings)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double x, expected;
    } first[] = {{120, 60}, {-30, 30}, {-120, 60}, {200, 200}, {45, 45},
                 {180, 0},  {-90, 90}, {-180, 0},  {0, 0}};
    for (const auto &c : first)
        EXPECT_EQ(GetAngleInFirstQuadrant(c.x), c.expected) << c.x;
    EXPECT_TRUE(std::isnan(GetAngleInFirstQuadrant(nan)));

    const struct {
        double a, q, expected;
    } given[] = {{60, 120, 120}, {60, -30, -60}, {60, -120, -120},
                 {60, 45, 60},   {60, 200, 60},  {30, 180, 150}};
    for (const auto &c : given)
        EXPECT_EQ(ConvertAngleToGivenQuadrant(c.a, c.q), c.expected) << c.a << " " << c.q;

    // The pair round-trips a direction through the first quadrant.
    for (double q : {150.0, -45.0, -135.0, 30.0})
        EXPECT_DOUBLE_EQ(ConvertAngleToGivenQuadrant(GetAngleInFirstQuadrant(q), q), q) << q;
}

} // namespace
