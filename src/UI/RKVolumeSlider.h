#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QWidget>

// A small slider drawn in code: a grey track with round ends 13 points above the bottom edge and a round
// knob, for a value from 0 to 1. It hit-tests and tracks the mouse itself and sends its action at every
// change the mouse makes, the release included. It keeps no disabled look.
class RKVolumeSlider : public QWidget {
    Q_OBJECT

public:
    explicit RKVolumeSlider(QWidget *parent = nullptr);

    double doubleValue() const { return _value; }
    // Clamped to 0 ... 1; redraws and sends no action.
    void setDoubleValue(double value);

    // The track's ends and the knob, in the widget's coordinates.
    QPointF _point1() const;
    QPointF _point2() const;
    QPointF _knobCenter() const;
    QPainterPath _knobPath() const;
    // The point projected onto the track's line, as a fraction of the track; not clamped.
    double _valueForPoint(QPointF point) const;
    // Within 9 points of the track's line (the line runs on past both ends).
    bool _sliderContainsPoint(QPointF point) const;

signals:
    void action();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double _value = 0.0;
    bool mTracking = false;
    double mOffset = 0.0;
};
