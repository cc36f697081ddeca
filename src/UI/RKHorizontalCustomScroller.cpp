/*
 * Paints a horizontal scroll bar from named images: the slot, two arrows in one of two
 * arrangements and a knob in three pieces. Rectangles come from partRect() and are then shifted or
 * widened by fixed amounts to fit the pictures. The arrow and knob drawing both lay down the slot
 * first, and the knob's middle relies on that.
 */
#include "UI/RKHorizontalCustomScroller.h"

#include "Platform/Foundation/UserDefaults.h"
#include "UI/RKScrollerStyle.h"

#include <QPainter>
#include <QStyle>

RKHorizontalCustomScroller::RKHorizontalCustomScroller(QWidget *parent)
    : RKCustomScroller(Qt::Horizontal, parent)
{
}

void RKHorizontalCustomScroller::drawKnobSlot(QPainter &painter)
{
    drawImage(painter, partRect(QStyle::SC_ScrollBarGroove), QStringLiteral("scroll_middle_horiz"));
}

void RKHorizontalCustomScroller::drawArrow(QPainter &painter, int arrow, int pressedPart)
{
    drawKnobSlot(painter);
    // Read anew at each arrow drawing, so a changed setting shows at the next paint.
    mScrollBarPosition =
        platform::UserDefaults::standardUserDefaults().stringForKey(RKScrollerStyle::kScrollBarVariantKey);
    if (isKnobVisible()) {
        const QRect inc = partRect(QStyle::SC_ScrollBarAddLine);
        const QRect dec = partRect(QStyle::SC_ScrollBarSubLine);
        const bool key = arrowsEnabled();
        if (mScrollBarPosition == RKScrollerStyle::kSeparateArrows) {
            // The increment arrow reaches 8 further left and 1 further right: x 180 and width 16
            // become 172 to 197. The decrement arrow mirrors this, so 0 to 16 becomes -1 to 24.
            const QRectF incRect(inc.x() - 8, inc.y(), inc.width() + 9, inc.height());
            const QRectF decRect(dec.x() - 1, dec.y(), dec.width() + 9, dec.height());
            // Disabled, both arrows are drawn whichever was asked for; enabled, only the one asked
            // for is.
            if (!key) {
                drawImage(painter, incRect, QStringLiteral("horizontal_seperate_increment_disabled"));
                drawImage(painter, decRect, QStringLiteral("horizontal_seperate_decrement_disabled"));
            } else if (arrow == kDecrementArrow) {
                drawImage(painter, decRect,
                          pressedPart == kDecrementArrow
                              ? QStringLiteral("horizontal_seperate_decrement_clicked")
                              : QStringLiteral("horizontal_seperate_decrement_normal"));
            } else if (arrow == kIncrementArrow) {
                drawImage(painter, incRect,
                          pressedPart == kIncrementArrow
                              ? QStringLiteral("horizontal_seperate_increment_clicked")
                              : QStringLiteral("horizontal_seperate_increment_normal"));
            }
        } else {
            // The width is fixed at 24 here: a part at x 170 is painted from 160 to 184.
            const QRectF decRect(dec.x() - 10, dec.y(), 24, dec.height());
            const QRectF incRect(inc.x() - 1, inc.y(), inc.width() + 2, inc.height());
            const QImage left = image(QStringLiteral("horizontal_together_left"));
            // Placed at the bar's left end whatever the parts' rectangles are; 18 source pixels
            // are stretched over 20, from -1 to 19.
            if (!left.isNull())
                painter.drawImage(QRectF(-1, 0, 20, 15), left, QRectF(0, 0, 18, 15));
            if (key) {
                if (arrow == kIncrementArrow)
                    drawImage(painter, incRect,
                              pressedPart == kIncrementArrow ? QStringLiteral("scroll_right_click")
                                                             : QStringLiteral("scroll_right_normal"));
                // Drawn whichever arrow was asked for, and after the increment arrow, so it lies
                // on top where the two overlap.
                drawImage(painter, decRect,
                          pressedPart == kDecrementArrow ? QStringLiteral("scroll_left_click")
                                                         : QStringLiteral("scroll_left_normal"));
            } else {
                drawImage(painter, decRect, QStringLiteral("horizontal_together_decrement_disabled"));
                drawImage(painter, incRect, QStringLiteral("horizontal_together_increment_disabled"));
            }
        }
    }
    // The slot goes on once more, over any part of the arrow pictures that reaches into the
    // groove.
    drawKnobSlot(painter);
}

void RKHorizontalCustomScroller::drawKnob(QPainter &painter)
{
    drawKnobSlot(painter);
    if (!isKnobVisible())
        return;
    const QRect knob = partRect(QStyle::SC_ScrollBarSlider);
    const QString state = knobEnabled() ? QStringLiteral("enable") : QStringLiteral("disable");
    // The "top" picture is the right cap and "bottom" the left one. A knob at x 30 with width 60
    // gets its left cap at 30 to 40, the middle at 40 to 80 and the right cap at 80 to 90.
    drawImage(painter, QRectF(knob.x() + knob.width() - 10, knob.y() + 1, 10, 13),
              QStringLiteral("Horizontal_scrollBar_%1_top").arg(state));
    drawImage(painter, QRectF(knob.x(), knob.y() + 1, 10, 13),
              QStringLiteral("Horizontal_scrollBar_%1_bottom").arg(state));
    // SourceAtop keeps the alpha already there, so the middle shows only where something, such as
    // the slot, was painted before.
    drawImage(painter, QRectF(knob.x() + 10, knob.y() + 1, knob.width() - 20, 13),
              QStringLiteral("Horizontal_scrollBar_%1_middle").arg(state),
              QPainter::CompositionMode_SourceAtop);
}
