/*
 * Checks how a volume slider turns pointer positions into values, when it sends its action, and
 * what it paints. Each slider is 110 by 30, so a point on the track stands for (x - 5) / 100.
 * Mouse events are delivered directly to the widget, and a counter connected to the action signal
 * tells user changes from values set in code.
 */
#include "UI/RKVolumeSlider.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

// 110 wide and 30 high: the track runs from (5, 17) to (105, 17) in the widget's coordinates.
struct PressCase {
    const char *what;
    QPointF point;
    bool moves;
    double value;
};

// Gives each press case its own test; for a case that must not move the slider, the value field is
// ignored and the initial 0.5 is expected.
class VolumePress : public ::testing::TestWithParam<PressCase> {};

} // namespace

TEST_P(VolumePress, APressNearTheTrackLineSetsTheValueThere)
{
    const PressCase &c = GetParam();
    RKVolumeSlider slider;
    slider.resize(110, 30);
    slider.setDoubleValue(0.5);
    int actions = 0;
    QObject::connect(&slider, &RKVolumeSlider::action, [&] { ++actions; });
    widgettest::mouse(slider, QEvent::MouseButtonPress, c.point);
    widgettest::mouse(slider, QEvent::MouseButtonRelease, c.point);
    EXPECT_NEAR(slider.doubleValue(), c.moves ? c.value : 0.5, 1e-9) << c.what;
    // An accepted press sends one action and its release another; a press too far from the line
    // makes the release silent as well.
    EXPECT_EQ(actions, c.moves ? 2 : 0) << c.what;
}

// x = 30 gives (30 - 5) / 100 = 0.25 and x = 80 gives 0.75. Nine units from the line at y = 17
// still count and ten do not; points past either end are held to 0 or 1.
INSTANTIATE_TEST_SUITE_P(Cases, VolumePress,
                         ::testing::Values(PressCase{"9 above the line", {30, 8}, true, 0.25},
                                           PressCase{"10 above the line", {30, 7}, false, 0},
                                           PressCase{"9 below", {80, 26}, true, 0.75},
                                           PressCase{"left of the start", {1, 17}, true, 0.0},
                                           PressCase{"right of the end", {109, 17}, true, 1.0}));

TEST(RKVolumeSlider, SetDoubleValueClampsAndSendsNoAction)
{
    RKVolumeSlider slider;
    slider.resize(110, 30);
    int actions = 0;
    QObject::connect(&slider, &RKVolumeSlider::action, [&] { ++actions; });
    for (const auto &[in, out] : {std::pair{-0.5, 0.0}, std::pair{2.0, 1.0}, std::pair{0.3, 0.3}}) {
        slider.setDoubleValue(in);
        EXPECT_EQ(slider.doubleValue(), out);
    }
    EXPECT_EQ(actions, 0);
}

TEST(RKVolumeSlider, AKnobDraggedFromItsEdgeStaysUnderThePointerAndEachMoveAndTheReleaseSendTheAction)
{
    RKVolumeSlider slider;
    slider.resize(110, 30);
    slider.setDoubleValue(0.5);
    int actions = 0;
    QObject::connect(&slider, &RKVolumeSlider::action, [&] { ++actions; });
    // The knob's centre is at (55, 17); grab it 4 to the right.
    widgettest::mouse(slider, QEvent::MouseButtonPress, {59, 17});
    // A press on the knob keeps the value instead of jumping to 0.54, and sends no action.
    EXPECT_EQ(slider.doubleValue(), 0.5);
    widgettest::mouse(slider, QEvent::MouseMove, {69, 17});
    // The grab offset of 4 is kept: the pointer at 69 puts the centre at 65, which is 0.6.
    EXPECT_NEAR(slider.doubleValue(), 0.6, 1e-9);
    widgettest::mouse(slider, QEvent::MouseMove, {79, 17});
    widgettest::mouse(slider, QEvent::MouseButtonRelease, {84, 17});
    // The release also moves the knob: 84 - 4 = 80 gives 0.75, where the last move left 0.7. Two
    // moves and the release make the three actions.
    EXPECT_NEAR(slider.doubleValue(), 0.75, 1e-9);
    EXPECT_EQ(actions, 3);
}

TEST(RKVolumeSlider, DrawsTheTrackAndTheKnobWhereTheValueSays)
{
    RKVolumeSlider slider;
    slider.resize(110, 30);
    slider.setDoubleValue(1.0);
    const QImage image = widgettest::render(slider);
    // The knob at the end, the track beside it, nothing off the line.
    EXPECT_GT(qAlpha(image.pixel(105, 17)), 200);
    EXPECT_GT(qAlpha(image.pixel(30, 17)), 200);
    // The picture starts transparent and is rendered without the window background, so zero alpha
    // means nothing was painted 7 above or below the line.
    EXPECT_EQ(qAlpha(image.pixel(30, 10)), 0);
    EXPECT_EQ(qAlpha(image.pixel(30, 24)), 0);
}
