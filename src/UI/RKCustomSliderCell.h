#pragma once

#include "UI/RKBarSliderCell.h"

// The cell of every RKSlider: the bar starts half the fixed knob picture in and is drawn 5 points down; the
// knob is the zoom slider's knob picture, whatever indicator the owner handed over.
class RKCustomSliderCell : public RKBarSliderCell {
public:
    static inline const QString kKnobImage = QStringLiteral("Knob_ImageZoomSlider-N");
    static inline const QString kKnobImageForWidth = QStringLiteral("Knob_ImageZoomSlider-N.tiff");
    static inline const QString kKnobDisabledImage = QStringLiteral("Knob_ImageZoomSlider_dis");

    double knobWidth() const override;
    QRectF sliderbarRectInRect(const QRectF &rect) const override;
    void drawKnob(QPainter &painter, const QRectF &knob, bool inMainWindow) const override;
};
