/*
 * Fills the widget's rectangle with mBackgroundColor, rounding the corners by 4 and leaving what
 * lies outside them unpainted.
 */
#include "UI/BFRoundCornerView.h"

#include <QPainter>
#include <QPainterPath>

BFRoundCornerView::BFRoundCornerView(QWidget *parent) : QWidget(parent)
{
}

void BFRoundCornerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(path, mBackgroundColor);
}
