/*
 * Tests the sliders: which presses count, what a drag reports, and which bar pictures are drawn
 * for a value. RKSlider brings its own cell and keeps it, while the plain RKCellSlider accepts one
 * from outside. Results are read from the value, the action signal, the cell's target and rendered
 * pixels. Plain colours tell the parts apart: gray for the remaining part and blue for the
 * completed one, with light gray and dark blue as their inactive versions.
 */
#include "UI/RKSlider.h"
#include "UI/RKCustomSliderCell.h"
#include "UI/RKSliderCell.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

using widgettest::solid;

namespace {

struct Recorder : RKSliderCellTarget {
    QStringList calls;
    void sliderIsClicked(QSlider *) override { calls << QStringLiteral("clicked"); }
    void sliderIsReleased(QSlider *) override { calls << QStringLiteral("released"); }
};

// A slider in an active window, 200 wide and 24 high, from 0 to 100, with plain-coloured bar pictures.
struct SliderWindow {
    // Declared before slider, whose initializer needs its address. As the parent it also deletes
    // the slider.
    QWidget window;
    RKSlider *slider = new RKSlider(&window);
    SliderWindow()
    {
        window.resize(200, 24);
        slider->setGeometry(0, 0, 200, 24);
        slider->setMinValue(0);
        slider->setMaxValue(100);
        slider->setImageRemaining(solid(4, 6, Qt::gray), solid(4, 6, Qt::blue), QImage());
        slider->setDeactiveImageRemaining(solid(4, 6, Qt::lightGray), solid(4, 6, Qt::darkBlue), QImage());
        widgettest::activate(window);
    }
};

} // namespace

TEST(RKSlider, APressAboveTheBandOf8PointsMovesNothingAndTellsNoOne)
{
    SliderWindow w;
    auto cell = std::make_unique<RKSliderCell>();
    // The cell keeps a pointer to the recorder, which therefore has to outlive the slider. Being
    // declared before plain, it is destroyed after it.
    Recorder recorder;
    cell->setTarget(&recorder);
    cell->setImageRemaining(solid(4, 6, Qt::gray), solid(4, 6, Qt::blue), solid(11, 11, Qt::white));
    // A stack object with a parent: declared after w, it is destroyed first and leaves its parent,
    // so the window does not delete it again.
    RKCellSlider plain(&w.window);
    plain.setGeometry(0, 0, 200, 24);
    plain.setMaxValue(100);
    plain.setCell(std::move(cell));

    int actions = 0;
    QObject::connect(w.slider, &RKCellSlider::action, [&] { ++actions; });
    for (RKCellSlider *slider : {static_cast<RKCellSlider *>(w.slider), &plain}) {
        // At y 7.5 the press is just too high to count; the later one at 12, half of the height
        // 24, does.
        widgettest::mouse(*slider, QEvent::MouseButtonPress, QPointF(150, 7.5));
        widgettest::mouse(*slider, QEvent::MouseButtonRelease, QPointF(150, 7.5));
        EXPECT_EQ(slider->doubleValue(), 0.0);
    }
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(recorder.calls.isEmpty());

    // In the band: the knob goes there and the owner hears of the press and the release, in order.
    widgettest::mouse(plain, QEvent::MouseButtonPress, QPointF(100, 12));
    widgettest::mouse(plain, QEvent::MouseButtonRelease, QPointF(100, 12));
    // 100 is the middle of the width 200, so the value is 50 whatever the width of the knob.
    EXPECT_NEAR(plain.doubleValue(), 50.0, 0.5);
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("clicked"), QStringLiteral("released")}));
}

TEST(RKSlider, ADragSendsTheActionAtEachStepAndTheKnobFollowsThePointer)
{
    SliderWindow w;
    QList<double> values;
    QObject::connect(w.slider, &RKCellSlider::action, [&] { values << w.slider->doubleValue(); });
    const double knob = w.slider->cell()->knobWidth();
    ASSERT_GT(knob, 0) << "the knob picture is missing";
    // At value 0 the knob's centre is at half its width, so this press reports an action without
    // changing the value.
    widgettest::mouse(*w.slider, QEvent::MouseButtonPress, QPointF(knob / 2, 15));
    widgettest::mouse(*w.slider, QEvent::MouseMove, QPointF(100, 15));
    widgettest::mouse(*w.slider, QEvent::MouseMove, QPointF(300, 15));
    widgettest::mouse(*w.slider, QEvent::MouseButtonRelease, QPointF(300, 15));
    // One action each for the press, the two moves and the release.
    ASSERT_EQ(values.size(), 4);
    EXPECT_NEAR(values[0], 0.0, 0.01);
    // The knob's centre can travel 200 - knob, starting at knob / 2. With a knob 12 wide, x = 100
    // gives 100 * 94 / 188 = 50.
    EXPECT_NEAR(values[1], 100.0 * (100 - knob / 2) / (200 - knob), 0.01);
    // The pointer at 300 is beyond the end, and the value stops at the maximum.
    EXPECT_EQ(values[3], 100.0);
    EXPECT_EQ(w.slider->layoutKnobRect().right(), 200.0);
}

TEST(RKSlider, TheBarShowsOnlyTheRemainingPartAtTheMinimumAndOnlyTheCompletedAtTheMaximum)
{
    SliderWindow w;
    const QRectF bar = w.slider->cell()->sliderbarRectInRect(QRectF(w.slider->rect()));
    // Below the knob's reach, in the bar's first row.
    const int y = int(bar.y()) + 1;
    struct Case {
        double value;
        QColor left, right;
    };
    for (const Case &c :
         {Case{0, Qt::gray, Qt::gray}, Case{100, Qt::blue, Qt::blue}, Case{50, Qt::blue, Qt::gray}}) {
        w.slider->setDoubleValue(c.value);
        const QImage image = widgettest::render(*w.slider);
        // Probes 20 in from either end: at 50 the left one shows the completed part and the right
        // one the remaining part.
        EXPECT_EQ(image.pixelColor(int(bar.left()) + 20, y), c.left) << c.value;
        EXPECT_EQ(image.pixelColor(int(bar.right()) - 20, y), c.right) << c.value;
    }
    // Not the main window: the inactive pictures.
    QWidget other;
    ASSERT_TRUE(widgettest::activate(other));
    w.slider->setDoubleValue(0);
    EXPECT_EQ(widgettest::render(*w.slider).pixelColor(int(bar.right()) - 20, y), QColor(Qt::lightGray));
}

TEST(RKSlider, ACellFromAnInterfaceIsRefusedAndTheSliderStillDrawsAsItsOwnCell)
{
    SliderWindow w;
    RKBarSliderCell *own = w.slider->cell();
    // The call has no effect: the pointer taken before still is the slider's cell, and its type is
    // unchanged.
    w.slider->setCell(std::make_unique<RKSliderCell>());
    EXPECT_EQ(w.slider->cell(), own);
    EXPECT_NE(dynamic_cast<RKCustomSliderCell *>(w.slider->cell()), nullptr);
}

TEST(RKSlider, AnEmptyRangeDrawsNoCompletedPartInsteadOfNotANumber)
{
    SliderWindow w;
    // Minimum and maximum are now both 0, so the share of the bar would be 0 / 0. It has to count
    // as nothing completed, which leaves the right end gray.
    w.slider->setMaxValue(0);
    const QRectF bar = w.slider->cell()->sliderbarRectInRect(QRectF(w.slider->rect()));
    const QImage image = widgettest::render(*w.slider);
    EXPECT_EQ(image.pixelColor(int(bar.right()) - 20, int(bar.y()) + 1), QColor(Qt::gray));
}
