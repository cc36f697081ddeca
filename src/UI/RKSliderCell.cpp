/*
 * Sizes the bar and knob from the indicator picture and passes the start and end of tracking to an
 * optional target.
 */
#include "UI/RKSliderCell.h"

#include <QPainter>

QRectF RKSliderCell::sliderbarRectInRect(const QRectF &rect) const
{
    // Half a knob is left free at each end: width 200 with a 20 wide picture gives a bar 180 wide,
    // starting at 10.
    const double i = mIndicator.width();
    return QRectF(rect.x() + i / 2, rect.y() + 4, rect.width() - knobWidth(), rect.height());
}

QRectF RKSliderCell::knobRect(const QRectF &layoutKnob) const
{
    return QRectF(layoutKnob.topLeft(), QSizeF(mIndicator.size()));
}

void RKSliderCell::drawKnob(QPainter &painter, const QRectF &knob, bool inMainWindow) const
{
    // Either picture is scaled into the same knob rectangle.
    const QImage &image = inMainWindow ? mIndicator : mIndicatorDis;
    if (!image.isNull())
        painter.drawImage(QRectF(knob.x(), knob.y() + 4, knob.width(), knob.height()), image);
}

void RKSliderCell::trackingBegan(QSlider *control)
{
    if (mTarget)
        mTarget->sliderIsClicked(control);
}

void RKSliderCell::trackingEnded(QSlider *control)
{
    if (mTarget)
        mTarget->sliderIsReleased(control);
}
