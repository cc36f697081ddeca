/*
 * Draws the library's scroll bar as a plain grey slot with a knob put together from three images.
 * The choice of image set is made at each draw from whether the knob is enabled, and a change of
 * window activation requests a new draw so that it stays current.
 */
#include "Library/Views/RKLibraryVerticalScroller.h"

#include <QEvent>
#include <QStyle>

RKLibraryVerticalScroller::RKLibraryVerticalScroller(QWidget *parent) : RKVerticalCustomScroller(parent)
{
    setObjectName(QStringLiteral("libraryScroller"));
}

QString RKLibraryVerticalScroller::knobArtworkState() const
{
    return knobEnabled() ? QStringLiteral("enable") : QStringLiteral("disable");
}

void RKLibraryVerticalScroller::drawKnobSlot(QPainter &painter)
{
    painter.save();
    // 0.682 of 255 is 173.91, rounded to 174.
    const int grey = qRound(0.682 * 255);
    // Without arrows the slot is the whole bar.
    painter.fillRect(rect(), QColor(grey, grey, grey));
    painter.restore();
}

// Deliberately empty: it replaces the base class's drawing, so no arrow appears.
void RKLibraryVerticalScroller::drawArrow(QPainter &, int, int)
{
}

void RKLibraryVerticalScroller::drawKnob(QPainter &painter)
{
    // No knob is drawn when there is nothing to scroll, or when it would be no taller than wide.
    const QRect knob = partRect(QStyle::SC_ScrollBarSlider);
    if (maximum() <= minimum() || knob.height() <= knob.width())
        return;
    const QString state = knobArtworkState();
    const auto atop = QPainter::CompositionMode_SourceAtop;
    const int x = knob.x(), y = knob.y(), w = knob.width(), h = knob.height();
    drawImage(painter, QRectF(x, y, w, kCapHeight), QStringLiteral("scrollBar_%1_top").arg(state), atop);
    // The middle piece stretches between the two caps: a knob 50 high gets 10 for the top, 30 for
    // the middle and 10 for the bottom.
    drawImage(painter, QRectF(x, y + kCapHeight, w, h - 2 * kCapHeight),
              QStringLiteral("scrollBar_%1_middle").arg(state), atop);
    drawImage(painter, QRectF(x, y + h - kCapHeight, w, kCapHeight),
              QStringLiteral("scrollBar_%1_bottom").arg(state), atop);
}

void RKLibraryVerticalScroller::changeEvent(QEvent *event)
{
    // The knob's artwork follows its window becoming active or not.
    if (event->type() == QEvent::ActivationChange)
        update();
    RKVerticalCustomScroller::changeEvent(event);
}
