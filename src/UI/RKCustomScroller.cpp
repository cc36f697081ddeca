/*
 * Runs the mouse and paint handling of a scroll bar whose pieces subclasses draw. Hit testing and
 * partRect ask the same style with an option filled the same way, so a part's rectangle and what a
 * press on it hits agree. A left press on the knob or an arrow sets mTracking and posts the start
 * notification; the left button's release clears it and queues the stop notification. A press on
 * the slot posts neither.
 */
#include "UI/RKCustomScroller.h"

#include "Global Declarations/QuartzUtilities.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/RKActiveWindow.h"
#include "UI/RKScrollerStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QTimer>

namespace {

RKScrollerStyle *scrollerStyle()
{
    // One style for every drawn scroller of the process; Qt does not own styles set on widgets.
    static RKScrollerStyle *style = new RKScrollerStyle;
    return style;
}

} // namespace

RKCustomScroller::RKCustomScroller(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    setStyle(scrollerStyle());
}

QRect RKCustomScroller::partRect(int subControl) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SubControl(subControl), this);
}

bool RKCustomScroller::isKnobVisible() const
{
    const QRect knob = partRect(QStyle::SC_ScrollBarSlider);
    if (maximum() <= minimum() || knob.isEmpty())
        return false;
    // With equal sides it counts as hidden: a horizontal knob 20 by 15 is visible, one 15 by 15 is
    // not.
    return orientation() == Qt::Horizontal ? knob.width() > knob.height() : knob.height() > knob.width();
}

bool RKCustomScroller::knobEnabled() const
{
    return RKActiveWindow::isMain(this) && RKActiveWindow::isKey(this);
}

bool RKCustomScroller::arrowsEnabled() const
{
    return RKActiveWindow::isKey(this);
}

QImage RKCustomScroller::image(const QString &name)
{
    return GetCGImageNamed(name);
}

void RKCustomScroller::drawImage(QPainter &painter, const QRectF &rect, const QString &name,
                                 QPainter::CompositionMode mode)
{
    const QImage picture = image(name);
    if (picture.isNull() || rect.isEmpty())
        return;
    // The mode is put back afterwards, because the slot, arrows and knob share one painter and the
    // next would otherwise inherit it.
    painter.setCompositionMode(mode);
    painter.drawImage(rect, picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void RKCustomScroller::start()
{
    platform::NotificationCenter::defaultCenter().post(kScrollStartNotification, this);
}

void RKCustomScroller::end()
{
    platform::NotificationCenter::defaultCenter().post(kScrollStopNotification, this);
}

void RKCustomScroller::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawKnobSlot(painter);
    drawArrow(painter, kIncrementArrow, mPressedArrow);
    drawArrow(painter, kDecrementArrow, mPressedArrow);
    drawKnob(painter);
}

void RKCustomScroller::mousePressEvent(QMouseEvent *event)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const auto part =
        style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, event->position().toPoint(), this);
    const bool tracked = event->button() == Qt::LeftButton &&
                         (part == QStyle::SC_ScrollBarSlider || part == QStyle::SC_ScrollBarAddLine ||
                          part == QStyle::SC_ScrollBarSubLine);
    if (tracked) {
        mTracking = true;
        // Set before the base class handles the press, so a repaint it causes already shows the
        // arrow down; the knob gives kNoArrow.
        mPressedArrow = part == QStyle::SC_ScrollBarAddLine   ? kIncrementArrow
                        : part == QStyle::SC_ScrollBarSubLine ? kDecrementArrow
                                                              : kNoArrow;
        // Posted ahead of the base handler, which may already move the value on an arrow press.
        start();
    }
    QScrollBar::mousePressEvent(event);
}

void RKCustomScroller::mouseReleaseEvent(QMouseEvent *event)
{
    QScrollBar::mouseReleaseEvent(event);
    // mTracking is false when the press hit the slot, and another button's release leaves the
    // tracking on until the left one comes up.
    if (!mTracking || event->button() != Qt::LeftButton)
        return;
    mTracking = false;
    mPressedArrow = kNoArrow;
    update();
    // After the release has been handled, as a run of the event loop later.
    QTimer::singleShot(0, this, &RKCustomScroller::end);
}
