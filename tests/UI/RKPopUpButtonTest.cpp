/*
 * Tests how RKPopUpButton picks its pictures by state and how it draws its title. Buttons get
 * plain-coloured pieces, are rendered to an image, and single pixels tell which set was drawn.
 * Rendering is not free of effects: it uses up the clicked state, so the order of renders matters.
 */
#include "UI/RKPopUpButton.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using widgettest::solid;

namespace {

void giveLook(RKPopUpButton &button, QColor normal, QColor clicked, QColor disabled)
{
    // The caps are 8 and 20 wide, so in a button of width 120 the left one covers x 0 to 7, the
    // right one 100 to 119, and the middle piece has to fill the rest. The probes at 4, 60 and 115
    // hit one piece each.
    button.cell().setNormalImage(solid(8, 22, normal), solid(4, 22, normal), solid(20, 22, normal));
    button.cell().setClickedImage(solid(8, 22, clicked), solid(4, 22, clicked), solid(20, 22, clicked));
    button.cell().setDisabledImage(solid(8, 22, disabled), solid(4, 22, disabled), solid(20, 22, disabled));
}

} // namespace

TEST(RKPopUpButton, DisablingDrawsTheDisabledImagesAndEnablingTheNormalOnesAgain)
{
    RKPopUpButton button;
    button.resize(120, 22);
    giveLook(button, Qt::gray, Qt::darkGray, Qt::lightGray);
    EXPECT_EQ(widgettest::render(button).pixelColor(60, 2), QColor(Qt::gray));
    button.setEnabled(false);
    EXPECT_EQ(widgettest::render(button).pixelColor(60, 2), QColor(Qt::lightGray));
    EXPECT_EQ(widgettest::render(button).pixelColor(4, 2), QColor(Qt::lightGray));
    button.setEnabled(true);
    EXPECT_EQ(widgettest::render(button).pixelColor(115, 2), QColor(Qt::gray));
}

TEST(RKPopUpButton, TheClickedLookIsDrawnOnce)
{
    RKPopUpButton button;
    button.resize(120, 22);
    giveLook(button, Qt::gray, Qt::darkGray, Qt::lightGray);
    button.cell().setButtonState(RKPopUpButtonCell::kClickedState);
    EXPECT_EQ(widgettest::render(button).pixelColor(60, 2), QColor(Qt::darkGray));
    // The same call now gives another colour, because the first render put the cell back to its
    // normal look.
    EXPECT_EQ(widgettest::render(button).pixelColor(60, 2), QColor(Qt::gray));
}

TEST(RKPopUpButton, EachButtonKeepsItsOwnImagesWhenOthersChangeOrAreMade)
{
    RKPopUpButton first;
    first.resize(120, 22);
    giveLook(first, Qt::red, Qt::red, Qt::red);
    RKPopUpButton second;
    second.resize(120, 22);
    // The second button is created after the first was recoloured, so red here would mean that the
    // pictures are shared between buttons.
    EXPECT_NE(widgettest::render(second).pixelColor(60, 2), QColor(Qt::red));
    EXPECT_EQ(widgettest::render(first).pixelColor(60, 2), QColor(Qt::red));
    // The default artwork is there for the new one.
    EXPECT_GT(widgettest::render(second).pixelColor(60, 2).alpha(), 0);
}

TEST(RKPopUpButton, TheTitleIsCutAtItsEndAndDrawnAtHalfOpacityWhileDisabled)
{
    RKPopUpButton button;
    button.resize(90, 22);
    // With transparent pieces, whatever is visible in the image comes from the title.
    giveLook(button, Qt::transparent, Qt::transparent, Qt::transparent);
    button.cell().setTextColor(Qt::black);
    button.addItem(QStringLiteral("A title far too long to be shown whole in this button"));
    // Returns the highest alpha in the image, 0 if nothing is drawn.
    auto darkest = [&](const QImage &image) {
        int alpha = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
        return alpha;
    };
    const QImage enabled = widgettest::render(button);
    // Nothing of the title runs into the right cap.
    const QRect title = button.titleRect();
    // QRect::right() is the last column inside the rectangle, so the scan starts one further.
    for (int y = 0; y < enabled.height(); ++y)
        for (int x = title.right() + 1; x < enabled.width(); ++x)
            ASSERT_EQ(qAlpha(enabled.pixel(x, y)), 0) << x << "," << y;
    button.setEnabled(false);
    const int full = darkest(enabled);
    const int half = darkest(widgettest::render(button));
    EXPECT_GT(full, 200);
    // With a full alpha of 255, half is 127 and anything from 119 to 135 passes.
    EXPECT_NEAR(half, full / 2, 8);
}
