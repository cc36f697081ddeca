#pragma once

#include "UI/RKBarSliderCell.h"

class QSlider;

// What an RKSliderCell tells its owner about the user's presses on the slider.
class RKSliderCellTarget {
public:
    virtual ~RKSliderCellTarget() = default;
    virtual void sliderIsClicked(QSlider *slider) = 0;
    virtual void sliderIsReleased(QSlider *slider) = 0;
};

// A cell with the owner's own knob picture, laid out at the picture's size, that tells its target when a
// press starts and when it ends.
class RKSliderCell : public RKBarSliderCell {
public:
    void setTarget(RKSliderCellTarget *target) { mTarget = target; }
    RKSliderCellTarget *target() const { return mTarget; }

    double knobWidth() const override { return mIndicator.width(); }
    QRectF sliderbarRectInRect(const QRectF &rect) const override;
    QRectF knobRect(const QRectF &layoutKnob) const override;
    void drawKnob(QPainter &painter, const QRectF &knob, bool inMainWindow) const override;
    void trackingBegan(QSlider *control) override;
    void trackingEnded(QSlider *control) override;

private:
    RKSliderCellTarget *mTarget = nullptr;
};
