#include "UI/Editor/RKWindowPool.h"

#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

namespace {

QWidget *windowOfEntry(const QVariantMap &entry)
{
    return qobject_cast<QWidget *>(entry.value(kWindowKey).value<QPointer<QObject>>().data());
}

bool hasDelegate(const QWidget *window, const char *className)
{
    return window->property(kWindowDelegateClassProperty).toString() == QLatin1String(className);
}

bool isMainWindow(const QWidget *window)
{
    return window->inherits("PolishedWindow");
}

QWidget *widgetForWindow(const QWindow *window)
{
    if (!window)
        return nullptr;
    const QList<QWidget *> widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

} // namespace

RKWindowPool *RKWindowPool::sharedWindowPool()
{
    static RKWindowPool *const pool = new RKWindowPool();
    return pool;
}

RKWindowPool::RKWindowPool()
{
    // A capture or the recording interface pauses the pool for as long as its status bit is set.
    const auto followStatus = [this] {
        setPaused((RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kWindowPoolPauseMask) != 0);
    };
    followStatus();
    platform::NotificationCenter::defaultCenter().addObserver(
        RKAppStatusChangeNotification, nullptr,
        [followStatus](const platform::Notification &) { followStatus(); });
    // Without a graphical application there are no windows to track (status bits still pause the pool).
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    connect(application, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        QWidget *previous = mKeyWindow;
        QWidget *next = widgetForWindow(focus);
        if (previous == next)
            return;
        mKeyWindow = next;
        if (previous)
            windowDidResignKey(previous);
        if (next)
            windowDidBecomeKey(next);
    });
}

QList<QWidget *> RKWindowPool::windows() const
{
    QList<QWidget *> windows;
    for (const QVariantMap &entry : mWindowList) {
        if (QWidget *window = windowOfEntry(entry))
            windows.append(window);
    }
    return windows;
}

qsizetype RKWindowPool::indexOf(const QWidget *window) const
{
    for (qsizetype i = 0; i < mWindowList.size(); ++i) {
        if (windowOfEntry(mWindowList.at(i)) == window)
            return i;
    }
    return -1;
}

void RKWindowPool::forget(qsizetype index)
{
    if (QWidget *window = windowOfEntry(mWindowList.at(index)))
        window->removeEventFilter(this);
    mWindowList.removeAt(index);
}

void RKWindowPool::windowDidBecomeKey(QWidget *window)
{
    if (mIsPaused || indexOf(window) >= 0)
        return;
    // Dialogs and sheets belong to their parent window, which is hidden and shown with them.
    if (window->parentWidget() || window->windowType() == Qt::Sheet)
        return;
    mWindowList.append({{kWindowKey, QVariant::fromValue(QPointer<QObject>(window))}});
    window->installEventFilter(this);
}

void RKWindowPool::windowWillClose(QWidget *window)
{
    if (mIsPaused)
        return;
    const qsizetype index = indexOf(window);
    if (index >= 0)
        forget(index);
}

void RKWindowPool::windowDidResignKey(QWidget *window)
{
    if (mIsPaused)
        return;
    // Windows the pool itself took off the screen resign as they go; they must come back when shown again.
    if (mWindowsHidden)
        return;
    const qsizetype index = indexOf(window);
    if (index >= 0 && !window->isVisible())
        forget(index);
}

void RKWindowPool::removeWindow(QWidget *window)
{
    const qsizetype index = indexOf(window);
    if (index >= 0 && !window->isVisible())
        forget(index);
}

bool RKWindowPool::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched->isWidgetType())
        windowWillClose(static_cast<QWidget *>(watched));
    return QObject::eventFilter(watched, event);
}

void RKWindowPool::hideAllWindows()
{
    if (!mHidesWindows)
        return;
    mWindowsHidden = true;
    QList<qsizetype> stale;
    for (qsizetype i = 0; i < mWindowList.size(); ++i) {
        QWidget *window = windowOfEntry(mWindowList.at(i));
        // A deleted window, or one that no longer has a native window and is not shown, is gone for good.
        if (!window) {
            stale.append(i);
            continue;
        }
        if (!window->windowHandle() && !window->isVisible() && !isMainWindow(window))
            stale.append(i);
        if (!hasDelegate(window, "RKPreferenceController"))
            window->hide();
    }
    for (auto it = stale.crbegin(); it != stale.crend(); ++it)
        forget(*it);
}

void RKWindowPool::unHideAllWindows()
{
    if (!mHidesWindows)
        return;
    mWindowsHidden = false;
    for (const QVariantMap &entry : std::as_const(mWindowList)) {
        QWidget *window = windowOfEntry(entry);
        if (!window || hasDelegate(window, "RKPreferenceController") ||
            hasDelegate(window, "RKEulaController"))
            continue;
        window->show();
        window->raise();
        if (isMainWindow(window))
            window->activateWindow();
    }
}
