#pragma once

#include "UI/RKCustomScroller.h"

// The vertical drawn scroller: knob caps 13 x 10 and a stretched middle, the slot "scroller_middle".
class RKVerticalCustomScroller : public RKCustomScroller {
    Q_OBJECT

public:
    explicit RKVerticalCustomScroller(QWidget *parent = nullptr);

protected:
    void drawKnobSlot(QPainter &painter) override;
    void drawArrow(QPainter &painter, int arrow, int pressedPart) override;
    void drawKnob(QPainter &painter) override;
};
