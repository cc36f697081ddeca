/*
 * Turns a value from 0 to 1 into a knob position on a straight track, and mouse positions back
 * into values. Painting and hit testing share the same end points and knob path, so they stay in
 * step when the widget is resized. A left press on the knob or near the track's line starts
 * tracking, and a left release ends it. The value is stored before action is sent, so a receiver
 * can read the new one.
 */
#include "UI/RKVolumeSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The track stands 13 points above the bottom edge, 5 in from either side.
constexpr double kTrackInset = 5.0;
constexpr double kTrackHeight = 13.0;
constexpr double kKnobRadius = 5.0;
constexpr double kHitDistance = 9.0;
const QColor kTrackGrey = QColor::fromRgbF(0.878f, 0.878f, 0.878f, 1.0f);

} // namespace

RKVolumeSlider::RKVolumeSlider(QWidget *parent) : QWidget(parent)
{
}

void RKVolumeSlider::setDoubleValue(double value)
{
    // NaN ends up as 0 here, because std::max keeps its first argument when the comparison is
    // false.
    _value = std::min(1.0, std::max(0.0, value));
    update();
}

QPointF RKVolumeSlider::_point1() const
{
    return QPointF(kTrackInset, height() - kTrackHeight);
}

QPointF RKVolumeSlider::_point2() const
{
    return QPointF(width() - kTrackInset, height() - kTrackHeight);
}

QPointF RKVolumeSlider::_knobCenter() const
{
    // With a width of 110 the ends lie at x 5 and 105, so 0.25 puts the centre at 30.
    return _point1() + _value * (_point2() - _point1());
}

QPainterPath RKVolumeSlider::_knobPath() const
{
    QPainterPath path;
    const QPointF centre = _knobCenter();
    path.addEllipse(
        QRectF(centre - QPointF(kKnobRadius, kKnobRadius), centre + QPointF(kKnobRadius, kKnobRadius)));
    return path;
}

double RKVolumeSlider::_valueForPoint(QPointF point) const
{
    const QPointF d = _point2() - _point1();
    const double length2 = QPointF::dotProduct(d, d);
    if (length2 <= 0)
        return 0.0;
    // Dot product over squared length: on a track from x 5 to 105, x 55 gives 50 * 100 / 10000 =
    // 0.5, and x 0 gives -0.05.
    return QPointF::dotProduct(point - _point1(), d) / length2;
}

bool RKVolumeSlider::_sliderContainsPoint(QPointF point) const
{
    const QPointF d = _point2() - _point1();
    const double length = std::hypot(d.x(), d.y());
    if (length <= 0)
        return false;
    const QPointF p = point - _point1();
    // The cross product divided by the length is the distance at right angles to the track.
    return std::abs(d.x() * p.y() - d.y() * p.x()) / length <= kHitDistance;
}

void RKVolumeSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kTrackGrey, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(_point1(), _point2());
    const QPainterPath knob = _knobPath();
    painter.fillPath(knob, kTrackGrey);
    painter.strokePath(knob, QPen(QColor(Qt::lightGray), 1));
}

void RKVolumeSlider::mousePressEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    if (event->button() != Qt::LeftButton)
        return;
    if (_knobPath().contains(point)) {
        // Grabbed where it was hit: no jump.
        mOffset = _valueForPoint(point) - _value;
    } else if (_sliderContainsPoint(point)) {
        setDoubleValue(_valueForPoint(point));
        emit action();
        // Zero unless the press was past an end: at 1.04 the value stops at 1, and the offset of
        // 0.04 lets a drag back take effect at once.
        mOffset = _valueForPoint(point) - _value;
    } else {
        return;
    }
    mTracking = true;
}

void RKVolumeSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!mTracking)
        return;
    setDoubleValue(_valueForPoint(event->position()) - mOffset);
    emit action();
}

void RKVolumeSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (!mTracking || event->button() != Qt::LeftButton)
        return;
    // The release counts as a last drag.
    setDoubleValue(_valueForPoint(event->position()) - mOffset);
    emit action();
    mTracking = false;
}
