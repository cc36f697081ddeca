#pragma once

#include "UI/RKVerticalCustomScroller.h"

// The grid's vertical scroller: a flat grey slot, no arrows, and a knob of three pieces of artwork
// (enabled while its window is the main and active one).
class RKLibraryVerticalScroller : public RKVerticalCustomScroller {
    Q_OBJECT

public:
    static constexpr int kCapHeight = 10;

    explicit RKLibraryVerticalScroller(QWidget *parent = nullptr);

    // The artwork the knob is drawn with now: "enable" or "disable".
    QString knobArtworkState() const;

protected:
    void drawKnobSlot(QPainter &painter) override;
    void drawArrow(QPainter &painter, int arrow, int pressedPart) override;
    void drawKnob(QPainter &painter) override;
    void changeEvent(QEvent *event) override;
};
