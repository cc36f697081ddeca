/*
 * Draws a vertical scroll bar out of named pictures, placed by the rectangles that partRect gives
 * for the groove, the arrows and the knob. The slot picture goes down first in both drawArrow and
 * drawKnob, and the arrows or the knob are laid over it. While the knob is not visible, both draw
 * nothing but the slot. RKScrollerStyle decides which set of arrow pictures and offsets is used.
 */
#include "UI/RKVerticalCustomScroller.h"

#include "UI/RKScrollerStyle.h"

#include <QPainter>
#include <QStyle>

RKVerticalCustomScroller::RKVerticalCustomScroller(QWidget *parent) : RKCustomScroller(Qt::Vertical, parent)
{
}

void RKVerticalCustomScroller::drawKnobSlot(QPainter &painter)
{
    drawImage(painter, partRect(QStyle::SC_ScrollBarGroove), QStringLiteral("scroller_middle"));
}

void RKVerticalCustomScroller::drawArrow(QPainter &painter, int arrow, int pressedPart)
{
    drawKnobSlot(painter);
    if (isKnobVisible()) {
        const QRect inc = partRect(QStyle::SC_ScrollBarAddLine);
        const QRect dec = partRect(QStyle::SC_ScrollBarSubLine);
        const bool key = arrowsEnabled();
        if (RKScrollerStyle::separateArrows()) {
            // Reaches 8 above the arrow's own rectangle: with inc.y() at 180 the picture covers
            // 172 to 197.
            const QRectF incRect(inc.x(), inc.y() - 8, inc.width(), 25);
            const QRectF decRect(dec.x(), dec.y(), dec.width(), 24);
            // Each picture is drawn from its first 15 x 24.
            auto piece = [&](const QRectF &rect, const QString &name) {
                const QImage picture = image(name);
                if (!picture.isNull())
                    painter.drawImage(rect, picture, QRectF(0, 0, 15, 24));
            };
            // Disabled arrows are both painted on any call; enabled ones only when arrow names
            // them, so painting both takes two calls.
            if (!key) {
                piece(incRect, QStringLiteral("vertical_seperate_up_disabled"));
                piece(decRect, QStringLiteral("vertical_seperate_down_disabled"));
            } else if (arrow == kIncrementArrow) {
                piece(incRect, pressedPart == kIncrementArrow
                                   ? QStringLiteral("vertical_seperate_up_clicked")
                                   : QStringLiteral("vertical_seperate_up_normal"));
            } else if (arrow == kDecrementArrow) {
                piece(decRect, pressedPart == kDecrementArrow
                                   ? QStringLiteral("vertical_seperate_down_clicked")
                                   : QStringLiteral("vertical_seperate_down_normal"));
            }
        } else {
            // Starts 10 above the arrow's rectangle and ends 15 below its top: with dec.y() at 160
            // it covers 150 to 175.
            const QRectF decRect(dec.x(), dec.y() - 10, dec.width(), 25);
            const QRectF incRect(inc.x(), inc.y(), inc.width(), 17);
            drawImage(painter, QRectF(0, 0, 15, 18), QStringLiteral("scroll_top"));
            if (key) {
                drawImage(painter, decRect,
                          pressedPart == kDecrementArrow ? QStringLiteral("scroll_up_click")
                                                         : QStringLiteral("scroll_up_normal"));
                if (arrow == kIncrementArrow)
                    drawImage(painter, incRect,
                              pressedPart == kIncrementArrow ? QStringLiteral("scroll_down_click")
                                                             : QStringLiteral("scroll_down_normal"));
            } else {
                drawImage(painter, decRect, QStringLiteral("scroll_up_disabled"));
                drawImage(painter, incRect, QStringLiteral("scroll_down_disabled"));
            }
        }
    }
    drawKnobSlot(painter);
}

void RKVerticalCustomScroller::drawKnob(QPainter &painter)
{
    drawKnobSlot(painter);
    if (!isKnobVisible())
        return;
    const QRect knob = partRect(QStyle::SC_ScrollBarSlider);
    const QString state = knobEnabled() ? QStringLiteral("enable") : QStringLiteral("disable");
    // SourceAtop paints only where the target already has coverage, so the slot has to be drawn
    // before the knob.
    const auto atop = QPainter::CompositionMode_SourceAtop;
    drawImage(painter, QRectF(knob.x() + 1, knob.y(), 13, 10), QStringLiteral("scrollBar_%1_top").arg(state),
              atop);
    // The caps take 10 at each end and the middle the rest: a knob at y 20 and 60 high has caps at
    // 20 to 30 and 70 to 80, and a middle from 30 to 70.
    drawImage(painter, QRectF(knob.x() + 1, knob.y() + knob.height() - 10, 13, 10),
              QStringLiteral("scrollBar_%1_bottom").arg(state), atop);
    drawImage(painter, QRectF(knob.x() + 1, knob.y() + 10, 13, knob.height() - 20),
              QStringLiteral("scrollBar_%1_middle").arg(state), atop);
}
