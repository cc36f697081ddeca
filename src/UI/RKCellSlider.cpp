#include "UI/RKCellSlider.h"

#include "UI/RKActiveWindow.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

RKCellSlider::RKCellSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
}

RKCellSlider::~RKCellSlider() = default;

void RKCellSlider::setCell(std::unique_ptr<RKBarSliderCell> cell)
{
    installCell(std::move(cell));
}

void RKCellSlider::installCell(std::unique_ptr<RKBarSliderCell> cell)
{
    mCell = std::move(cell);
    update();
}

void RKCellSlider::setDoubleValue(double value)
{
    const double clamped = std::clamp(value, mMinValue, std::max(mMinValue, mMaxValue));
    if (clamped == mDoubleValue)
        return;
    mDoubleValue = clamped;
    update();
}

void RKCellSlider::setMinValue(double minimum)
{
    mMinValue = minimum;
    setDoubleValue(mDoubleValue);
    update();
}

void RKCellSlider::setMaxValue(double maximum)
{
    mMaxValue = maximum;
    setDoubleValue(mDoubleValue);
    update();
}

QRectF RKCellSlider::layoutKnobRect() const
{
    const double knob = mCell ? mCell->knobWidth() : 0.0;
    const double range = mMaxValue - mMinValue;
    const double fraction = range > 0 ? (mDoubleValue - mMinValue) / range : 0.0;
    return QRectF(fraction * std::max(0.0, width() - knob), 0, knob, height());
}

double RKCellSlider::valueForKnobAt(double knobX) const
{
    const double knob = mCell ? mCell->knobWidth() : 0.0;
    const double travel = width() - knob;
    if (travel <= 0)
        return mMinValue;
    return mMinValue + std::clamp(knobX / travel, 0.0, 1.0) * (mMaxValue - mMinValue);
}

void RKCellSlider::trackTo(double x)
{
    setDoubleValue(valueForKnobAt(x - mGrabOffset));
    emit action();
}

void RKCellSlider::paintEvent(QPaintEvent *event)
{
    if (!mCell) {
        QSlider::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const bool main = RKActiveWindow::isMain(this);
    mCell->drawBarInside(painter, QRectF(rect()), mDoubleValue, mMinValue, mMaxValue, main);
    mCell->drawKnob(painter, mCell->knobRect(layoutKnobRect()), main);
}

void RKCellSlider::mousePressEvent(QMouseEvent *event)
{
    if (!mCell) {
        QSlider::mousePressEvent(event);
        return;
    }
    const QPointF point = event->position();
    if (event->button() != Qt::LeftButton || !RKBarSliderCell::trackingBand(QRectF(rect())).contains(point)) {
        event->ignore();
        return;
    }
    mCell->trackingBegan(this);
    // A knob grabbed where it was hit moves without jumping; a press beside it centres it there.
    const QRectF knob = layoutKnobRect();
    mGrabOffset = knob.contains(point) ? point.x() - knob.x() : knob.width() / 2;
    mTracking = true;
    setSliderDown(true);
    trackTo(point.x());
}

void RKCellSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!mCell) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    if (mTracking)
        trackTo(event->position().x());
}

void RKCellSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (!mCell) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    if (!mTracking || event->button() != Qt::LeftButton)
        return;
    trackTo(event->position().x());
    mTracking = false;
    setSliderDown(false);
    update();
    mCell->trackingEnded(this);
}

void RKCellSlider::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange)
        update();
    QSlider::changeEvent(event);
}
