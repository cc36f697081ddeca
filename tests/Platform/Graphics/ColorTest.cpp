#include "Platform/Graphics/Color.h"

#include <gtest/gtest.h>

using platform::Color;

TEST(Color, ComponentsAreExactInEverySpace)
{
    struct Case {
        Color color;
        Color::ColorSpace space;
        double r, g, b, a;
    };
    const Case cases[] = {
        {Color::colorWithCalibratedRed(0.1, 0.839216, 1.0 / 3.0, 0.7), Color::ColorSpace::CalibratedRGB, 0.1,
         0.839216, 1.0 / 3.0, 0.7},
        {Color::colorWithDeviceRed(0.25, 0.5, 0.75), Color::ColorSpace::DeviceRGB, 0.25, 0.5, 0.75, 1.0},
        {Color::colorWithCalibratedWhite(0.3, 0.4), Color::ColorSpace::CalibratedWhite, 0.3, 0.3, 0.3, 0.4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.space));
        EXPECT_EQ(c.color.colorSpace(), c.space);
        double r, g, b, a;
        c.color.getRed(&r, &g, &b, &a);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(c.color.alphaComponent(), c.a);
        const Color copy = c.color;
        EXPECT_EQ(copy, c.color);
        const Color rgb = c.color.colorUsingCalibratedRGB();
        EXPECT_EQ(rgb.colorSpace(), Color::ColorSpace::CalibratedRGB);
        EXPECT_EQ(rgb.redComponent(), c.r);
        EXPECT_EQ(rgb.greenComponent(), c.g);
        EXPECT_EQ(rgb.blueComponent(), c.b);
        EXPECT_EQ(rgb.alphaComponent(), c.a);
    }
    EXPECT_EQ(Color::colorWithCalibratedWhite(0.3).whiteComponent(), 0.3);
}

TEST(Color, EqualityIsOnSpaceAndComponents)
{
    const Color red = Color::colorWithCalibratedRed(1, 0, 0, 1);
    EXPECT_EQ(red, Color::colorWithCalibratedRed(1, 0, 0, 1));
    EXPECT_NE(red, Color::colorWithDeviceRed(1, 0, 0, 1));
    EXPECT_NE(red, Color::colorWithCalibratedRed(1, 0, 0, 0.9999999));
    EXPECT_NE(red, red.colorWithAlphaComponent(0.5));
    EXPECT_EQ(red.colorWithAlphaComponent(0.5).alphaComponent(), 0.5);
    EXPECT_EQ(Color::colorWithCalibratedWhite(1, 1), Color::whiteColor());
    EXPECT_NE(Color::colorWithCalibratedWhite(1, 1), Color::colorWithCalibratedRed(1, 1, 1, 1));
}

TEST(Color, ComponentsOutsideTheUnitRangeAreKeptAndClampedOnlyForPainting)
{
    const Color bright = Color::colorWithCalibratedRed(1.5, -0.25, 0.5, 2.0);
    EXPECT_EQ(bright.redComponent(), 1.5);
    EXPECT_EQ(bright.greenComponent(), -0.25);
    const QColor painted = bright.toQColor();
    EXPECT_EQ(painted.red(), 255);
    EXPECT_EQ(painted.green(), 0);
    EXPECT_EQ(painted.blue(), 128);
    EXPECT_EQ(painted.alpha(), 255);
    EXPECT_EQ(Color::fromQColor(QColor(255, 0, 0)), Color::colorWithDeviceRed(1, 0, 0, 1));
}
