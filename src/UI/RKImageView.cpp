#include "UI/RKImageView.h"

#include <QMouseEvent>
#include <QWindow>

void RKImageView::mousePressEvent(QMouseEvent *event)
{
    // The window manager moves the window for as long as the button stays down.
    if (event->button() == Qt::LeftButton && window()->windowHandle() &&
        window()->windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}
