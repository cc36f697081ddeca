/*
 * Fades a window with a repeating timer that the window owns, each step setting the opacity from
 * its own number. Both fades set the starting opacity, hand a step and a finish function to
 * stepOnTimer and return while the timer runs on. A fade-in without steps is the exception: its
 * finish runs before the call returns. A null window is ignored, and done is then not called.
 */
#include "UI/RKWindowFadeUtility.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <memory>

namespace {

// Runs step once every interval, count times (with the step's number from 1), then finish; stops early when
// the window goes. The opacity is computed from the step, not read back: a window keeps it in 1/255ths.
void stepOnTimer(QWidget *window, int count, double interval, std::function<void(QWidget *, int)> step,
                 std::function<void(QWidget *)> finish)
{
    QPointer<QWidget> target(window);
    auto *timer = new QTimer(window);
    // The interval comes in seconds: 0.015 becomes 15 ms.
    timer->setInterval(std::max(0, int(std::lround(interval * 1000))));
    // Held by pointer because the lambda cannot change what it captures by value.
    auto left = std::make_shared<int>(count);
    QObject::connect(timer, &QTimer::timeout, window, [target, timer, left, count, step, finish] {
        if (!target)
            return;
        if (*left > 0) {
            --*left;
            step(target, count - *left);
        }
        if (*left == 0) {
            // Stopped before finish, so that an event loop run inside it gets no further timeout.
            timer->stop();
            timer->deleteLater();
            finish(target);
        }
    });
    if (count == 0) {
        timer->deleteLater();
        finish(window);
        return;
    }
    timer->start();
}

} // namespace

int RKWindowFadeUtility::fadeInSteps(double minVal, double maxVal)
{
    // From 0 to 1 this gives 50 steps, and an increment of 0.02 then ends at 1; a maxVal below
    // minVal gives none.
    return std::max(0, int(std::trunc((maxVal - minVal) * 0.5 * 100)));
}

void RKWindowFadeUtility::fadeInWindow(QWidget *window, double minVal, double maxVal, double increment,
                                       double sleepInterval, std::function<void()> done)
{
    if (!window)
        return;
    // Set before show, so the window does not first appear at its old opacity.
    window->setWindowOpacity(minVal);
    window->show();
    window->raise();
    stepOnTimer(
        window, fadeInSteps(minVal, maxVal), sleepInterval,
        [minVal, increment](QWidget *w, int step) { w->setWindowOpacity(minVal + step * increment); },
        [done](QWidget *) {
            if (done)
                done();
        });
}

void RKWindowFadeUtility::fadeOutWindow(QWidget *window, double, double maxVal, double decrement,
                                        double sleepInterval, std::function<void()> done)
{
    if (!window)
        return;
    // The end opacity is maxVal less 100 decrements: 1.0 with 0.01 ends at 0.
    window->setWindowOpacity(maxVal);
    stepOnTimer(
        window, kFadeOutSteps, sleepInterval,
        [maxVal, decrement](QWidget *w, int step) { w->setWindowOpacity(maxVal - step * decrement); },
        [done](QWidget *w) {
            w->close();
            if (done)
                done();
        });
}
