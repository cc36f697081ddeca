#include "UI/RKActivationWatcher.h"

#include <QEvent>
#include <QWidget>

RKActivationWatcher::RKActivationWatcher(QWidget *widget, std::function<void()> changed)
    : QObject(widget), mChanged(std::move(changed))
{
    widget->installEventFilter(this);
}

bool RKActivationWatcher::eventFilter(QObject *, QEvent *event)
{
    // The window's activation reaches the widgets inside it as the first two, and a change while the
    // widget was hidden is seen only once it is shown.
    switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
    case QEvent::Show:
        if (mChanged)
            mChanged();
        break;
    default:
        break;
    }
    return false;
}
