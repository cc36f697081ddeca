#pragma once

#include <functional>

class QWidget;

// Window fades in steps on a timer: the main thread keeps running (and the window keeps repainting) while a
// fade goes on; done runs after the last step. Opacity shows only where a compositor draws it.
class RKWindowFadeUtility {
public:
    // Opacity from min, raised by increment every interval, trunc((max - min) * 50) times; the window is
    // shown first.
    static void fadeInWindow(QWidget *window, double minVal, double maxVal, double increment,
                             double sleepInterval, std::function<void()> done = {});
    // Opacity from max, lowered by decrement every interval exactly 100 times; then the window is closed.
    static void fadeOutWindow(QWidget *window, double minVal, double maxVal, double decrement,
                              double sleepInterval, std::function<void()> done = {});
    // The number of steps a fade in takes.
    static int fadeInSteps(double minVal, double maxVal);
    static constexpr int kFadeOutSteps = 100;
};
