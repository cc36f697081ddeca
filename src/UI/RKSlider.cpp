/*
 * Forwards images to a cell fixed at construction and redraws after each change.
 */
#include "UI/RKSlider.h"

#include "UI/RKCustomSliderCell.h"

RKSlider::RKSlider(QWidget *parent) : RKCellSlider(parent)
{
    // Goes through installCell because setCell here discards what it is given.
    installCell(std::make_unique<RKCustomSliderCell>());
}

// The cell passed in is destroyed with the parameter.
void RKSlider::setCell(std::unique_ptr<RKBarSliderCell>)
{
}

void RKSlider::setImageRemaining(const QImage &remaining, const QImage &completed, const QImage &indicator)
{
    cell()->setImageRemaining(remaining, completed, indicator);
    update();
}

void RKSlider::setDeactiveImageRemaining(const QImage &remaining, const QImage &completed,
                                         const QImage &indicator)
{
    cell()->setDeactiveImageRemaining(remaining, completed, indicator);
    update();
}
