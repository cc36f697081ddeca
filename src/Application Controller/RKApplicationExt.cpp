#include "Application Controller/RKApplicationExt.h"

#include "Engine/RKEvent.h"
#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int kKeypadEnterKeyCode = 76;
const char *const kTerminateItemProperty = "RKTerminateItem";

// Windows are matched by class name; the first in list order wins.
QWidget *firstWidgetOfClass(const QList<QWidget *> &widgets, const char *className)
{
    for (QWidget *widget : widgets)
        if (qstrcmp(widget->metaObject()->className(), className) == 0)
            return widget;
    return nullptr;
}

} // namespace

RKApplicationExt::RKApplicationExt(int &argc, char **argv) : QApplication(argc, argv)
{
    setEnabled(true);
}

void RKApplicationExt::setEnabled(bool enabled)
{
    if (enabled == mEnabled)
        return;
    mEnabled = enabled;
    platform::NotificationCenter::defaultCenter().post(RKAppEnabledStateChangeNotification, this);
}

RKAppStatus *RKApplicationExt::appStatus()
{
    if (!rk_AppStatus)
        rk_AppStatus = RKAppStatus::appStatus();
    return rk_AppStatus;
}

void RKApplicationExt::markAsTerminateItem(QAction *item)
{
    item->setProperty(kTerminateItemProperty, true);
}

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
    if (!mEnabled && isInputEvent(event))
        return true;
    // Each key event reaches its window first and the focused view after; the filter acts on the first.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && receiver &&
        receiver->isWindowType() && filterKeyEvent(receiver, event))
        return true;
    return QApplication::notify(receiver, event);
}

bool RKApplicationExt::filterKeyEvent(QObject *, QEvent *event)
{
    const auto *key = static_cast<QKeyEvent *>(event);
    const int keyCode = RKEvent::keyCodeForQtKey(key->key());
    const uint64_t flags = RKEvent::modifierFlagsForQt(int(key->modifiers()));
    const uint64_t supportChord = kCommandKeyMask | kAlternateKeyMask | kControlKeyMask;
    if (event->type() == QEvent::KeyPress && keyCode == kLetterIKeyCode &&
        (flags & supportChord) == supportChord) {
        if (mKeyRouting.copyInfo)
            mKeyRouting.copyInfo();
        return false;
    }
    if (activeModalWidget())
        return false;
    if (mKeyRouting.isTimedCaptureInProgress &&
        (keyCode == kEscapeKeyCode || keyCode == kReturnKeyCode || keyCode == kKeypadEnterKeyCode) &&
        mKeyRouting.isTimedCaptureInProgress()) {
        if (mKeyRouting.handleEvent)
            mKeyRouting.handleEvent(keyCode);
        if (QWidget *countdown = firstWidgetOfClass(topLevelWidgets(), "RKWindow"))
            QApplication::notify(countdown, event);
        return false;
    }
    if (!mAppWindow)
        return false;
    QList<QWidget *> children;
    for (QWidget *widget : topLevelWidgets())
        if (widget != mAppWindow && widget->isVisible() && widget->parentWidget() == mAppWindow)
            children.append(widget);
    QWidget *overlay = firstWidgetOfClass(children, "RKTransparentWindow");
    if (!overlay)
        return false;
    QApplication::notify(overlay, event);
    // The overlay alone moves with the arrows and takes the space bar.
    return keyCode == kLeftArrowKeyCode || keyCode == kRightArrowKeyCode || keyCode == kUpArrowKeyCode ||
           keyCode == kDownArrowKeyCode || keyCode == kSpaceKeyCode;
}
