/*
 * Keeps two sets of three images and hands one of them to the three-slice painter, chosen at paint
 * time by whether the window is main. An activation change asks for a repaint, so the choice is
 * made again.
 */
#include "UI/RKStripeView.h"

#include "UI/RKActiveWindow.h"
#include "UI/RKThreeSlicePainter.h"

#include <QEvent>
#include <QPainter>

RKStripeView::RKStripeView(QWidget *parent) : QWidget(parent)
{
}

void RKStripeView::setImageAtLeft(const QImage &left, const QImage &centre, const QImage &right)
{
    mLftImg = left;
    mCentrImg = centre;
    mRgtImg = right;
}

// Until these are set, the bar draws nothing while its window is not main.
void RKStripeView::setDisabledImageAtLeft(const QImage &left, const QImage &centre, const QImage &right)
{
    mLftDisImg = left;
    mCentrDisImg = centre;
    mRgtDisImg = right;
}

void RKStripeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool main = RKActiveWindow::isMain(this);
    RKThreeSlicePainter::draw(painter, QRectF(rect()), main ? mLftImg : mLftDisImg,
                              main ? mCentrImg : mCentrDisImg, main ? mRgtImg : mRgtDisImg,
                              RKThreeSlicePainter::Heights::Natural);
}

void RKStripeView::changeEvent(QEvent *event)
{
    // The look follows the window's state.
    if (event->type() == QEvent::ActivationChange)
        update();
    // The base class still gets every change event, the activation change included.
    QWidget::changeEvent(event);
}
