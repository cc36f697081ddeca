/*
 * Tests that RKStripeView builds a strip from two end pieces and a stretched centre, and swaps to
 * a second set of pictures when its window is no longer the main one. Each piece has its own
 * colour, so one pixel shows both which piece and which set was drawn.
 */
#include "UI/RKStripeView.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using widgettest::solid;

TEST(RKStripeView, OnlyTheCentreStretchesAndThePiecesKeepTheirHeightsOnTheBottomEdge)
{
    QWidget window;
    window.resize(200, 40);
    auto *stripe = new RKStripeView(&window);
    stripe->setGeometry(0, 0, 200, 40);
    stripe->setImageAtLeft(solid(10, 30, Qt::red), solid(4, 20, Qt::green), solid(12, 30, Qt::blue));
    stripe->setDisabledImageAtLeft(solid(10, 30, Qt::darkRed), solid(4, 20, Qt::darkGreen),
                                   solid(12, 30, Qt::darkBlue));
    ASSERT_TRUE(widgettest::activate(window));

    const QImage active = widgettest::render(*stripe);
    struct Probe {
        QPoint point;
        QColor colour;
    };
    // The ends are 30 high and so start at row 10 of 40, the centre is 20 high and starts at row
    // 20; above them nothing is drawn. The right piece is 12 wide and starts at 200 - 12 = 188, so
    // column 187 is the last of the centre.
    for (const Probe &p :
         {Probe{{5, 39}, Qt::red}, Probe{{5, 10}, Qt::red}, Probe{{5, 9}, Qt::transparent},
          Probe{{11, 39}, Qt::green}, Probe{{187, 20}, Qt::green}, Probe{{100, 19}, Qt::transparent},
          Probe{{188, 39}, Qt::blue}, Probe{{199, 10}, Qt::blue}})
        EXPECT_EQ(active.pixelColor(p.point), p.colour) << p.point.x() << "," << p.point.y();

    // Another window active: the inactive set.
    QWidget other;
    ASSERT_TRUE(widgettest::activate(other));
    const QImage inactive = widgettest::render(*stripe);
    EXPECT_EQ(inactive.pixelColor(5, 39), QColor(Qt::darkRed));
    EXPECT_EQ(inactive.pixelColor(100, 39), QColor(Qt::darkGreen));
    EXPECT_EQ(inactive.pixelColor(199, 39), QColor(Qt::darkBlue));
}

TEST(RKStripeView, AFloatingToolPanelOfTheWindowKeepsItsMainLook)
{
    QWidget window;
    window.resize(100, 20);
    auto *stripe = new RKStripeView(&window);
    stripe->setGeometry(0, 0, 100, 20);
    stripe->setImageAtLeft(QImage(), solid(4, 20, Qt::green), QImage());
    stripe->setDisabledImageAtLeft(QImage(), solid(4, 20, Qt::darkGreen), QImage());
    ASSERT_TRUE(widgettest::activate(window));
    auto *panel = new QWidget(&window, Qt::Tool);
    ASSERT_TRUE(widgettest::activate(*panel));
    // The panel is active now, but as a tool window of this one it does not take over the main
    // role, unlike the independent window in the test above.
    EXPECT_EQ(widgettest::render(*stripe).pixelColor(50, 10), QColor(Qt::green));
}
