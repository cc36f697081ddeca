/*
 * Lays out the bar and draws the knob of a slider, taking the knob's width from its artwork.
 */
#include "UI/RKCustomSliderCell.h"

#include "Global Declarations/QuartzUtilities.h"

#include <QPainter>

double RKCustomSliderCell::knobWidth() const
{
    return GetCGImageNamed(kKnobImageForWidth).width();
}

QRectF RKCustomSliderCell::sliderbarRectInRect(const QRectF &rect) const
{
    // Without the knob picture the bar starts at the rectangle's left edge.
    const double k = GetCGImageNamed(kKnobImageForWidth).width();
    // With a knob 14 wide, a rectangle at 0, 0 and 200 wide gives x = 7, y = 5 and width 200 - 14
    // + 4 = 190.
    return QRectF(rect.x() + k / 2, rect.y() + 5, rect.width() - knobWidth() + 4, rect.height());
}

void RKCustomSliderCell::drawKnob(QPainter &painter, const QRectF &knob, bool inMainWindow) const
{
    const QImage image = GetCGImageNamed(inMainWindow ? kKnobImage : kKnobDisabledImage);
    if (!image.isNull())
        painter.drawImage(QRectF(knob.x() + 2, knob.y() + 1, image.width(), image.height()), image);
}
