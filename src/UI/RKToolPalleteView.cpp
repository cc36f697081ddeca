/*
 * Fills the exposed part of the widget with one opaque grey, chosen at each paint by whether the
 * enclosing window is active.
 */
#include "UI/RKToolPalleteView.h"

#include "Platform/Graphics/Color.h"

#include <QPaintEvent>
#include <QPainter>

QColor RKToolPalleteView::currentColor() const
{
    const bool active = window() && window()->isActiveWindow();
    return platform::Color::colorWithCalibratedWhite(active ? 174.0 / 255.0 : 0.816, 1.0).toQColor();
}

void RKToolPalleteView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), currentColor());
}
