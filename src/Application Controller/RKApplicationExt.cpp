/*
 * Puts one switch in front of all event delivery and menu validation. While the switch is off,
 * notify swallows input events and validateMenuItem refuses each item, but paint, timer and other
 * events still pass. While it is on, key events that reach a window go to the key filter first,
 * and those it does not take continue to normal Qt dispatch.
 */
#include "Application Controller/RKApplicationExt.h"

#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/WindowServer/WindowReadyMark.h"

#include <QAction>

namespace {

// A dynamic property on the action marks the quit item, so no pointer to it has to be kept.
const char *const kTerminateItemProperty = "RKTerminateItem";

} // namespace

RKApplicationExt::RKApplicationExt(int &argc, char **argv) : QApplication(argc, argv)
{
    setEnabled(true);
}

void RKApplicationExt::setEnabled(bool enabled)
{
    if (enabled == mEnabled)
        return;
    // Stored before the notification, so observers that ask enabled() get the new value.
    mEnabled = enabled;
    platform::setWindowsTakeInput(enabled);
    platform::NotificationCenter::defaultCenter().post(RKAppEnabledStateChangeNotification, this);
}

RKAppStatus *RKApplicationExt::appStatus()
{
    // Fetched on first use and kept for later calls.
    if (!rk_AppStatus)
        rk_AppStatus = RKAppStatus::appStatus();
    return rk_AppStatus;
}

void RKApplicationExt::markAsTerminateItem(QAction *item)
{
    item->setProperty(kTerminateItemProperty, true);
}

// False for a null item and for one never marked, whose property is an invalid variant.
bool RKApplicationExt::isTerminateItem(const QAction *item)
{
    return item && item->property(kTerminateItemProperty).toBool();
}

bool RKApplicationExt::validateMenuItem(const QAction *item, bool standardAnswer) const
{
    if (!mEnabled)
        return false;
    if (isTerminateItem(item))
        return activeModalWidget() == nullptr;
    return standardAnswer;
}

bool RKApplicationExt::isInputEvent(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

bool RKApplicationExt::notify(QObject *receiver, QEvent *event)
{
    // Returning true reports the event as handled, so it goes no further.
    if (!mEnabled && isInputEvent(event))
        return true;
    // Each key event reaches its window first and the focused view after; the filter acts on the first.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && receiver &&
        receiver->isWindowType() && mKeyFilter.filterKeyEvent(receiver, event))
        return true;
    return QApplication::notify(receiver, event);
}
