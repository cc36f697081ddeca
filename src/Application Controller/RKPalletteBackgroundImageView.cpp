/*
 * Paints a background from two named pictures, choosing them by the window's activation at each
 * paint, so no state is kept and event() need only ask for a repaint.
 */
#include "Application Controller/RKPalletteBackgroundImageView.h"

#include "Global Declarations/QuartzUtilities.h"

#include <QEvent>
#include <QPainter>

QString RKPalletteBackgroundImageView::middleImageName(bool active)
{
    return active ? QStringLiteral("Tool_Window_mid") : QStringLiteral("toolWin_mid_dis");
}

QString RKPalletteBackgroundImageView::borderImageName(bool active)
{
    return active ? QStringLiteral("Tool_Window_border") : QStringLiteral("toolWin_border_dis");
}

void RKPalletteBackgroundImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool active = window() && window()->isActiveWindow();
    if (const QImage middle = GetCGImageNamed(middleImageName(active)); !middle.isNull())
        painter.drawImage(rect(), middle);
    // Drawn second because the middle picture covers the bottom row too: at height 400 the border
    // fills y = 399.
    if (const QImage border = GetCGImageNamed(borderImageName(active)); !border.isNull())
        painter.drawImage(QRect(0, height() - 1, width(), 1), border);
}

bool RKPalletteBackgroundImageView::event(QEvent *event)
{
    // The window's activation reaches the widgets inside it as these two.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    // QWidget must still get the event, since its handler is what dispatches paints to
    // paintEvent().
    return QWidget::event(event);
}
