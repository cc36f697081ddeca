#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Calls back each time the watched widget's window becomes or stops being the active window, and when
// the widget is shown, so controls drawn differently in an inactive window follow it.
class RKActivationWatcher : public QObject {
public:
    RKActivationWatcher(QWidget *widget, std::function<void()> changed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> mChanged;
};
