#pragma once

#include "support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

// Small helpers of the drawn-widget tests: solid pictures, a widget's own rendering, mouse events sent as
// Qt would deliver them, and a window made active.
namespace widgettest {

inline QImage solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

inline QImage render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline void mouse(QWidget &widget, QEvent::Type type, QPointF point,
                  Qt::MouseButtons buttons = Qt::LeftButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget.mapToGlobal(point), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

inline bool activate(QWidget &window)
{
    window.show();
    window.activateWindow();
    // Until every other window knows it is not active any more.
    return testsupport::spinUntil([&] {
        if (!window.isActiveWindow())
            return false;
        for (QWidget *other : QApplication::topLevelWidgets())
            if (other != &window && other->isVisible() && other->isActiveWindow() &&
                !(other->windowType() == Qt::Tool && other->parentWidget() == &window))
                return false;
        return true;
    });
}

} // namespace widgettest
