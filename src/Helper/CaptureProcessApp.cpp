#include "Helper/CaptureProcessApp.h"

#include "Helper/CaptureAppDelegate.h"

#include <QKeyEvent>
#include <QWindow>

bool CaptureProcessApp::eventFilter(QObject *watched, QEvent *event)
{
    // Each press reaches the filter once for its window and again for the widget in it: only the
    // window's is taken.
    if (event->type() != QEvent::KeyPress || !qobject_cast<QWindow *>(watched))
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<const QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers =
        key->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (modifiers != Qt::ControlModifier || key->isAutoRepeat())
        return QObject::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Q:
        mDelegate.quitRavikFromHotKey();
        return true;
    case Qt::Key_H:
        mDelegate.applicationDidHide();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}
