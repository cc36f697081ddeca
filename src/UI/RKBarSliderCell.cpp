#include "UI/RKBarSliderCell.h"

#include <QPainter>
#include <algorithm>

void RKBarSliderCell::setImageRemaining(const QImage &remaining, const QImage &completed,
                                        const QImage &indicator)
{
    mRem = remaining;
    mComp = completed;
    mIndicator = indicator;
}

void RKBarSliderCell::setDeactiveImageRemaining(const QImage &remaining, const QImage &completed,
                                                const QImage &indicator)
{
    mRemDis = remaining;
    mCompDis = completed;
    mIndicatorDis = indicator;
}

void RKBarSliderCell::drawBarInside(QPainter &painter, const QRectF &rect, double value, double minimum,
                                    double maximum, bool inMainWindow) const
{
    const QRectF bar = sliderbarRectInRect(rect);
    const double range = maximum - minimum;
    // The fraction is taken from the minimum, so a range that does not start at 0 fills as far as the knob.
    const double completed =
        range > 0 ? std::clamp(float(value - minimum) / float(range), 0.0f, 1.0f) * bar.width() : 0.0;
    const QImage &comp = inMainWindow ? mComp : mCompDis;
    const QImage &rem = inMainWindow ? mRem : mRemDis;
    if (!comp.isNull() && completed > 0)
        painter.drawImage(QRectF(bar.x(), bar.y(), completed, comp.height()), comp);
    if (!rem.isNull() && bar.width() - completed > 0)
        painter.drawImage(QRectF(bar.x() + completed, bar.y(), bar.width() - completed, rem.height()), rem);
}

QRectF RKBarSliderCell::trackingBand(const QRectF &frame)
{
    return QRectF(frame.x(), 8, frame.width(), frame.height() - 8);
}
