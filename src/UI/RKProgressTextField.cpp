/*
 * Draws a progress bar over a line edit. Each change of value passes through showValue, which also
 * reads the focus at that moment and stores whether paintEvent draws the bar.
 */
#include "UI/RKProgressTextField.h"

#include <QPainter>

RKProgressTextField::RKProgressTextField(QWidget *parent) : QLineEdit(parent)
{
}

void RKProgressTextField::showValue(double value)
{
    mCell.setShowProgress(!isBeingEdited());
    mCell.setProgress(value);
    update();
}

void RKProgressTextField::startProgressWithValue(double value)
{
    showValue(value);
}

void RKProgressTextField::setProgress(double value)
{
    showValue(value);
}

void RKProgressTextField::resetProgress()
{
    showValue(0);
}

void RKProgressTextField::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so the bar lies over the text.
    QLineEdit::paintEvent(event);
    if (!mCell.showProgress())
        return;
    QPainter painter(this);
    mCell.fillProgressRectWithGradient(QRectF(0, 0, width(), height()), &painter, height());
}
