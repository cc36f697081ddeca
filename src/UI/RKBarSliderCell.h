#pragma once

#include <QImage>
#include <QRectF>

class QPainter;
class QSlider;

// What the drawn slider cells share: a two-part bar (completed and remaining) from images and a knob, one
// set of images for the main window and one for any other, and presses taken only at 8 points or more from
// the control's top. Geometry is in the control's coordinates (y down, as the control is drawn flipped).
class RKBarSliderCell {
public:
    virtual ~RKBarSliderCell() = default;

    void setImageRemaining(const QImage &remaining, const QImage &completed, const QImage &indicator);
    void setDeactiveImageRemaining(const QImage &remaining, const QImage &completed, const QImage &indicator);

    // The knob's width as the control lays it out.
    virtual double knobWidth() const = 0;
    // The bar for the rectangle handed in.
    virtual QRectF sliderbarRectInRect(const QRectF &rect) const = 0;
    // The knob rectangle the cell draws in, from the one the control laid out.
    virtual QRectF knobRect(const QRectF &layoutKnob) const { return layoutKnob; }
    virtual void drawKnob(QPainter &painter, const QRectF &knob, bool inMainWindow) const = 0;
    // Around a press the cell accepted; a cell may tell its owner.
    virtual void trackingBegan(QSlider *control) { (void)control; }
    virtual void trackingEnded(QSlider *control) { (void)control; }

    // The completed part from the start of the bar, then the remaining part; a range of 0 or less draws
    // everything as remaining.
    void drawBarInside(QPainter &painter, const QRectF &rect, double value, double minimum, double maximum,
                       bool inMainWindow) const;
    // The band in which a press is taken: (x, 8, w, h - 8) of the cell frame, the 8 counted from the top.
    static QRectF trackingBand(const QRectF &frame);

protected:
    QImage mRem, mComp, mIndicator;
    QImage mRemDis, mCompDis, mIndicatorDis;
};
