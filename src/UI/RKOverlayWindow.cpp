/*
 * Sets up a frameless top-level window whose unpainted areas stay see-through.
 */
#include "UI/RKOverlayWindow.h"

RKOverlayWindow::RKOverlayWindow(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setWindowOpacity(1.0);
}
