#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QEvent;
class QObject;

// The main application's key filter: some key events go to the helper, to the focused control or to a
// capture overlay before, or instead of, normal dispatch. It sees each key event as its window receives it
// and delivers elsewhere through the application's own dispatch.
class RKKeyFilter {
public:
    // Virtual key codes the filter looks at.
    static constexpr int kLetterIKeyCode = 34;

    // What the filter asks of the application controller.
    struct KeyRouting {
        // A timed capture counts down in the helper (asked over the link; false without one).
        std::function<bool()> isTimedCaptureInProgress;
        // Hands a virtual key code to the helper.
        std::function<void(int keyCode)> handleEvent;
        // Collects the support information (Control-Option-Command-I).
        std::function<void()> copyInfo;
    };
    // Hands an event to a receiver as normal dispatch would.
    using Deliver = std::function<void(QObject *receiver, QEvent *event)>;

    explicit RKKeyFilter(Deliver deliver) : mDeliver(std::move(deliver)) {}

    void setKeyRouting(KeyRouting routing) { mKeyRouting = std::move(routing); }
    QWidget *appWindow() const { return mAppWindow; }
    void setAppWindow(QWidget *window) { mAppWindow = window; }

    // A key event as its window receives it; true when it must not be dispatched further.
    bool filterKeyEvent(QObject *window, QEvent *event);

private:
    bool route(QObject *window, QEvent *event);

    Deliver mDeliver;
    KeyRouting mKeyRouting;
    QPointer<QWidget> mAppWindow;
};
