#include "Engine/DrawableObjects/Arrows/ArrowHeadMetrics.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace ArrowHeadMetrics;

TEST(ArrowHeadMetrics, StandardHeadFromStrokeWidth)
{
    struct Case {
        double strokeWidth;
        double width;
        double length;
        double halfAngle; // degrees
        double side;
    };
    const double root2 = std::sqrt(2.0);
    const Case cases[] = {
        {1.0, 7.8, 10.0, 18.98, 12.68},         {1.5, 9.0, 10.0, 20.99, 13.45},
        {2.0, 10.2, 10.2, 22.5, 10.2 * root2},  {4.0, 15.0, 15.0, 22.5, 15.0 * root2},
        {10.0, 29.4, 29.4, 22.5, 29.4 * root2},
    };
    for (const Case &c : cases) {
        const HeadSize head = standardHeadForStrokeWidth(c.strokeWidth);
        EXPECT_NEAR(head.width, c.width, 1e-9) << c.strokeWidth;
        EXPECT_NEAR(head.length, c.length, 1e-9) << c.strokeWidth;
        const HeadSides sides = sidesForHead(head.width, head.length);
        EXPECT_NEAR(sides.angle, c.halfAngle, 0.01) << c.strokeWidth;
        EXPECT_NEAR(sides.side, c.side, 0.01) << c.strokeWidth;
    }
}

TEST(ArrowHeadMetrics, WidthAndLengthMeetNearOnePointNineTwo)
{
    EXPECT_GT(standardHeadForStrokeWidth(1.9).length, standardHeadForStrokeWidth(1.9).width);
    EXPECT_DOUBLE_EQ(standardHeadForStrokeWidth(1.95).length, standardHeadForStrokeWidth(1.95).width);
}

TEST(ArrowHeadMetrics, TrimLengthByKind)
{
    EXPECT_DOUBLE_EQ(trimLengthForKind(kNoHead, 10.2), 0.0);
    EXPECT_NEAR(trimLengthForKind(kStandardHead, 10.2), 9.18, 1e-12);
    EXPECT_DOUBLE_EQ(trimLengthForKind(7, 10.2), 0.0);
}

} // namespace
