#pragma once

#include "UI/RKCellSlider.h"

// The slider of the movie player's progress and similar bars: it always works through an
// RKCustomSliderCell, whichever cell an interface hands it.
class RKSlider : public RKCellSlider {
    Q_OBJECT

public:
    explicit RKSlider(QWidget *parent = nullptr);

    // Keeps its own cell; only the images the owner sets reach it.
    void setCell(std::unique_ptr<RKBarSliderCell> cell) override;

    void setImageRemaining(const QImage &remaining, const QImage &completed, const QImage &indicator);
    void setDeactiveImageRemaining(const QImage &remaining, const QImage &completed, const QImage &indicator);
};
