#include "Global Declarations/QuartzUtilities.h"
#include "UI/RKContinousButton.h"
#include "UI/RKScrollView.h"
#include "UI/RKSlider.h"
#include "UI/RKVerticalCustomScroller.h"
#include "UI/RKVolumeSlider.h"
#include "support/KeyboardPresser.h"
#include "support/PointerArrival.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

struct Counter : RKContinousButtonTarget {
    int repeats = 0;
    int clicks = 0;
    void actionWithType(int32_t type, RKContinousButton *) override { ++(type == 0 ? repeats : clicks); }
};

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 6 && std::abs(a.green() - b.green()) < 6 &&
           std::abs(a.blue() - b.blue()) < 6;
}

// The child on the X server: one window with a progress slider, a repeat button, a volume slider and a
// scroll view over a tall page, driven by the pointer as a person would; its answer is the number of
// things that went wrong.
int driveTheWidgets()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    QWidget window;
    window.setWindowTitle(QStringLiteral("widgets"));
    window.setGeometry(100, 100, 420, 300);
    auto *slider = new RKSlider(&window);
    slider->setGeometry(10, 10, 300, 24);
    slider->setMaxValue(100);
    slider->setImageRemaining(GetCGImageNamed(QStringLiteral("Remaining")),
                              GetCGImageNamed(QStringLiteral("Complete")), QImage());
    auto *button = new RKContinousButton(&window);
    button->setGeometry(10, 50, 60, 30);
    Counter counter;
    button->setTarget(&counter);
    auto *volume = new RKVolumeSlider(&window);
    volume->setGeometry(100, 50, 110, 30);
    auto *scroll = new RKScrollView(&window);
    scroll->setGeometry(250, 60, 150, 220);
    auto *page = new QWidget;
    page->resize(120, 1000);
    scroll->setWidget(page);
    window.show();
    window.activateWindow();
    if (!testsupport::spinUntil([&] {
            return window.windowHandle() && window.windowHandle()->isExposed() && window.isActiveWindow();
        })) {
        std::printf("the window never showed or never became active\n");
        return 1;
    }
    int failures = 0;
    auto global = [&](QWidget *widget, QPoint point) { return widget->mapToGlobal(point); };
    auto press = [&](bool down) { testsupport::pressPointerUntilArrived(display, down); };
    auto moveTo = [&](QPoint point) { testsupport::movePointerUntilArrived(display, point); };

    // Drag the progress slider's knob from its start to the middle of the bar.
    const double knob = slider->cell()->knobWidth();
    moveTo(global(slider, QPoint(int(knob / 2), 16)));
    press(true);
    for (int x = int(knob / 2); x <= 150; x += 15)
        moveTo(global(slider, QPoint(x, 16)));
    moveTo(global(slider, QPoint(150, 16)));
    press(false);
    const double expected = 100.0 * (150 - knob / 2) / (300 - knob);
    if (!testsupport::spinUntil([&] { return std::abs(slider->doubleValue() - expected) < 0.5; })) {
        std::printf("the slider's value is %g after the drag, not %g\n", slider->doubleValue(), expected);
        ++failures;
    }
    // The screen shows the completed bar left of the knob and the remaining bar right of it, once the
    // repaint has reached the server.
    const QRectF bar = slider->cell()->sliderbarRectInRect(QRectF(slider->rect()));
    const QPoint left = slider->mapTo(&window, QPoint(int(bar.left()) + 30, int(bar.y()) + 1));
    const QPoint right = slider->mapTo(&window, QPoint(int(bar.right()) - 30, int(bar.y()) + 1));
    QImage shot;
    const auto barShown = [&] {
        shot = window.screen()->grabWindow(window.winId()).toImage();
        return near(shot.pixelColor(left), GetCGImageNamed(QStringLiteral("Complete")).pixelColor(1, 1)) &&
               near(shot.pixelColor(right), GetCGImageNamed(QStringLiteral("Remaining")).pixelColor(1, 1));
    };
    if (!testsupport::spinUntil(barShown)) {
        std::printf("the bar shows %s left and %s right of the knob\n",
                    qPrintable(shot.pixelColor(left).name()), qPrintable(shot.pixelColor(right).name()));
        ++failures;
    }

    // Hold the repeat button until it has repeated, then release: repeats only, no click.
    moveTo(global(button, QPoint(30, 15)));
    press(true);
    testsupport::spinUntil([&] { return counter.repeats >= 3; });
    press(false);
    // The release has arrived: a click it made would have been counted in its handling.
    if (counter.repeats < 3 || counter.clicks != 0) {
        std::printf("held: %d repeats and %d clicks\n", counter.repeats, counter.clicks);
        ++failures;
    }
    // A short click: one click.
    press(true);
    press(false);
    if (!testsupport::spinUntil([&] { return counter.clicks == 1; })) {
        std::printf("a short click gave %d clicks\n", counter.clicks);
        ++failures;
    }

    // Drag the volume knob from the middle to three quarters.
    volume->setDoubleValue(0.5);
    moveTo(global(volume, QPoint(55, 17)));
    press(true);
    moveTo(global(volume, QPoint(70, 17)));
    moveTo(global(volume, QPoint(80, 17)));
    press(false);
    if (!testsupport::spinUntil([&] { return std::abs(volume->doubleValue() - 0.75) < 0.011; })) {
        std::printf("the volume is %g after the drag, not 0.75\n", volume->doubleValue());
        ++failures;
    }

    // Scroll with the down arrow, held, and by dragging the knob; the knob is drawn where the bar says.
    auto *bar2 = scroll->verticalScrollBar();
    const auto *scroller = qobject_cast<RKVerticalCustomScroller *>(bar2);
    if (!scroller) {
        std::printf("the scroll view has no drawn scroller\n");
        return failures + 1;
    }
    const QPoint arrow = scroller->partRect(QStyle::SC_ScrollBarAddLine).center();
    moveTo(global(bar2, arrow));
    press(true);
    testsupport::spinUntil([&] { return bar2->value() > 3 * bar2->singleStep(); });
    press(false);
    if (bar2->value() <= 0) {
        std::printf("the held arrow did not scroll\n");
        ++failures;
    }
    const QRect knobRect = scroller->partRect(QStyle::SC_ScrollBarSlider);
    moveTo(global(bar2, knobRect.center()));
    press(true);
    moveTo(global(bar2, knobRect.center() + QPoint(0, 40)));
    moveTo(global(bar2, knobRect.center() + QPoint(0, 60)));
    press(false);
    if (!testsupport::spinUntil([&] {
            return bar2->value() > 0 && scroller->partRect(QStyle::SC_ScrollBarSlider).y() > knobRect.y();
        })) {
        std::printf("dragging the knob did not scroll (value %d)\n", bar2->value());
        ++failures;
    }
    const QRect drawn = scroller->partRect(QStyle::SC_ScrollBarSlider);
    const QImage middle = GetCGImageNamed(QStringLiteral("scrollBar_enable_middle"));
    const QPoint inKnob = bar2->mapTo(&window, QPoint(7, drawn.center().y()));
    const QPoint aboveKnob = bar2->mapTo(&window, QPoint(7, drawn.top() - 4));
    QImage after;
    const auto knobShown = [&] {
        after = window.screen()->grabWindow(window.winId()).toImage();
        return near(after.pixelColor(inKnob), middle.pixelColor(6, 1)) &&
               !near(after.pixelColor(aboveKnob), middle.pixelColor(6, 1));
    };
    if (!testsupport::spinUntil(knobShown)) {
        std::printf("the knob is not drawn where the bar lays it out: %s inside, %s above\n",
                    qPrintable(after.pixelColor(inKnob).name()),
                    qPrintable(after.pixelColor(aboveKnob).name()));
        ++failures;
    }
    return failures;
}

const bool kWidgetsChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("drive-widgets"), driveTheWidgets);

} // namespace

TEST(WidgetsOnScreen, SlidersRepeatButtonsAndScrollersFollowThePointerOnARealScreen)
{
    testsupport::runChildProcessOnScreen(QStringLiteral("drive-widgets"), 60000);
}
