#include "UI/RKActiveWindow.h"

#include <QApplication>
#include <QWidget>

bool RKActiveWindow::isKey(const QWidget *widget)
{
    return widget && widget->window() && widget->window()->isActiveWindow();
}

bool RKActiveWindow::isMain(const QWidget *widget)
{
    if (!widget)
        return false;
    const QWidget *window = widget->window();
    // A floating panel takes the keys but is never the main window itself.
    if (window->windowType() == Qt::Tool)
        return false;
    if (window->isActiveWindow())
        return true;
    const QWidget *active = QApplication::activeWindow();
    if (!active || active->windowType() != Qt::Tool || active->isModal())
        return false;
    for (const QWidget *owner = active->parentWidget(); owner; owner = owner->parentWidget())
        if (owner->window() == window)
            return true;
    return false;
}
