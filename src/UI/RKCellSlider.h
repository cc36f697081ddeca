#pragma once

#include "UI/RKBarSliderCell.h"

#include <QSlider>
#include <memory>

// A horizontal slider whose look and press handling come from a drawn cell: a press is taken only in the
// cell's band, moves the knob there (or drags it from where it was grabbed) and sends the action at each
// change until the release. The value is a double between the minimum and the maximum. Without a cell it
// is a plain slider.
class RKCellSlider : public QSlider {
    Q_OBJECT

public:
    explicit RKCellSlider(QWidget *parent = nullptr);
    ~RKCellSlider() override;

    // The cell an interface gives the slider; it takes over the action.
    virtual void setCell(std::unique_ptr<RKBarSliderCell> cell);
    RKBarSliderCell *cell() const { return mCell.get(); }

    double doubleValue() const { return mDoubleValue; }
    // Clamped to the range; sends no action.
    void setDoubleValue(double value);
    double minValue() const { return mMinValue; }
    double maxValue() const { return mMaxValue; }
    void setMinValue(double minimum);
    void setMaxValue(double maximum);

    // The knob as laid out: as wide as the cell's knob, placed along the width by the value.
    QRectF layoutKnobRect() const;

signals:
    // The user changed the value: at the press, at each drag and at the release.
    void action();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

    void installCell(std::unique_ptr<RKBarSliderCell> cell);

private:
    double valueForKnobAt(double knobX) const;
    void trackTo(double x);

    std::unique_ptr<RKBarSliderCell> mCell;
    double mMinValue = 0.0;
    double mMaxValue = 1.0;
    double mDoubleValue = 0.0;
    bool mTracking = false;
    double mGrabOffset = 0.0;
};
