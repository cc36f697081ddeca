/*
 * Checks the conversions between three coordinate spaces: root pixels, display points with y
 * growing downwards from the main display's top left, and screen points with y growing upwards
 * from its bottom left. Points are taken both ways, so each pair of conversions must undo the
 * other, and rectangles are checked for their flipped origin and pixel rounding.
 */
#include "Platform/WindowServer/DisplayGeometry.h"

#include <gtest/gtest.h>

using platform::DisplayGeometry;

// The main display at root (1280, 100), 1920 x 1200 pixels, on a desktop scaled by 2.
TEST(DisplayGeometryTest, RootDisplayAndScreenSpacesMeetAtTheMainDisplay)
{
    const DisplayGeometry space(QRect(1280, 100, 1920, 1200), 2.0);
    EXPECT_DOUBLE_EQ(space.mainHeight(), 600.0);
    EXPECT_EQ(space.mainDisplayFrame(), QRectF(0, 0, 960, 600));

    struct Case {
        QPointF root;
        QPointF display;
        QPointF screen;
    };
    // Second row: (3200 - 1280) / 2 = 960 and (1300 - 100) / 2 = 600, then 600 - 600 = 0 on the
    // screen.
    const Case cases[] = {
        {{1280, 100}, {0, 0}, {0, 600}},
        {{3200, 1300}, {960, 600}, {960, 0}},
        {{0, 0}, {-640, -50}, {-640, 650}}, // left of and above the main display
        {{1281, 101}, {0.5, 0.5}, {0.5, 599.5}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(space.rootToDisplay(c.root), c.display) << c.root.x() << "," << c.root.y();
        EXPECT_EQ(space.displayToRoot(c.display), c.root);
        EXPECT_EQ(space.displayToScreen(c.display), c.screen);
        EXPECT_EQ(space.screenToDisplay(c.screen), c.display);
        EXPECT_EQ(space.flipTransform().map(c.display), c.screen);
    }
}

TEST(DisplayGeometryTest, RectanglesFlipWithTheirHeightAndCoverWholePixels)
{
    const DisplayGeometry space(QRect(0, 0, 1280, 800), 1.0);
    // The origin moves to the lower edge: 800 - 20 - 50 = 730.
    EXPECT_EQ(space.displayToScreen(QRectF(10, 20, 100, 50)), QRectF(10, 730, 100, 50));
    EXPECT_EQ(space.screenToDisplay(QRectF(10, 730, 100, 50)), QRectF(10, 20, 100, 50));
    EXPECT_EQ(space.displayToRootPixels(QRectF(10, 20, 100, 50)), QRect(10, 20, 100, 50));
    // Rounded outwards: x from 10.5 to 11.5 touches pixels 10 and 11.
    EXPECT_EQ(space.displayToRootPixels(QRectF(10.5, 20.2, 1, 1)), QRect(10, 20, 2, 2));

    const DisplayGeometry scaled(QRect(100, 0, 2560, 1600), 2.0);
    EXPECT_EQ(scaled.displayToRootPixels(QRectF(0, 0, 100, 80)), QRect(100, 0, 200, 160));
    EXPECT_EQ(scaled.rootToDisplay(QRectF(100, 0, 200, 160)), QRectF(0, 0, 100, 80));
}
