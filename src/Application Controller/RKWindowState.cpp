/*
 * Answers questions about window focus and modality from Qt's current state, keeping none of its
 * own.
 */
#include "Application Controller/RKWindowState.h"

#include <QApplication>
#include <QWidget>

namespace RKWindowState {

bool hasAttachedSheet(const QWidget *window)
{
    if (!window)
        return false;
    // Only direct children that are visible windows count; a hidden dialog does not block.
    for (const QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible() && child->windowModality() == Qt::WindowModal)
            return true;
    return false;
}

bool modalWindowRuns()
{
    const QWidget *modal = QApplication::activeModalWidget();
    // A window-modal dialog is left to hasAttachedSheet.
    return modal && modal->windowModality() == Qt::ApplicationModal;
}

bool isKeyWindowWithoutSheet(const QWidget *window)
{
    return window && window->isVisible() && window->isActiveWindow() && !hasAttachedSheet(window) &&
           !modalWindowRuns();
}

bool isMainWindowInFront(const QWidget *window)
{
    if (!window)
        return false;
    // Climbs from the active window through its parents, so a dialog opened from a panel also
    // counts.
    for (const QWidget *active = QApplication::activeWindow(); active; active = active->parentWidget())
        if (active == window)
            return true;
    return false;
}

} // namespace RKWindowState
