#pragma once

#include "UI/RKCustomScroller.h"

// The horizontal drawn scroller: knob caps 10 x 13 and a stretched middle, the slot "scroll_middle_horiz".
class RKHorizontalCustomScroller : public RKCustomScroller {
    Q_OBJECT

public:
    explicit RKHorizontalCustomScroller(QWidget *parent = nullptr);

    // The arrow placement read at the last arrow drawing.
    const QString &scrollBarPosition() const { return mScrollBarPosition; }

protected:
    void drawKnobSlot(QPainter &painter) override;
    void drawArrow(QPainter &painter, int arrow, int pressedPart) override;
    void drawKnob(QPainter &painter) override;

private:
    QString mScrollBarPosition;
};
