/*
 * Fills a rectangle with chosen corners rounded and passes mouse events to an optional delegate.
 * The fill rectangle and the bounds recorded with it belong together: painting adds the growth
 * since then, so the fill follows the view's size. The path is rebuilt at each paint.
 */
#include "UI/RKRoundCorneredView.h"

#include "Platform/Graphics/GraphicsContext.h"
#include "UI/RKRoundedCorneredViewDelegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

RKRoundCorneredView::RKRoundCorneredView(QWidget *parent) : QWidget(parent)
{
    // A view made in code starts with its bounds as path, fill rectangle and initial bounds.
    mPath = platform::BezierPath::bezierPathWithRect(bounds());
    mFillRect = bounds();
    mInitialBounds = bounds();
}

void RKRoundCorneredView::setRoundCorners(int corners, double radius)
{
    mCorner = corners;
    mCornerRadius = radius;
}

void RKRoundCorneredView::setFillRect(const QRectF &rect)
{
    mFillRect = rect;
    // Growth is counted from the size the rectangle was given for; with older bounds, earlier
    // growth would be added again.
    mInitialBounds = bounds();
}

platform::BezierPath RKRoundCorneredView::bezierPathWithRoundedRect(const QRectF &rect, double cornerRadius,
                                                                    int cornerType)
{
    const double w = rect.width();
    const double h = rect.height();
    // Limited to half of each side so that neighbouring arcs cannot overlap: 100 by 20 with radius
    // 15 gives 10.
    const double r = std::min({w / 2, h / 2, cornerRadius});
    platform::BezierPath path;
    path.moveToPoint({0, r});
    path.lineToPoint({0, h - r});
    // Each corner is a separate bit, so corners combine freely. In this y-up space the clockwise
    // arc from 180 to 90 degrees starts at (0, h - r), where the last line ended, and finishes at
    // (r, h).
    if (cornerType & kTopLeftCorner)
        path.appendBezierPathWithArcWithCenter({r, h - r}, r, 180, 90, true);
    else
        path.lineToPoint({0, h});
    path.lineToPoint({w - r, h});
    if (cornerType & kTopRightCorner)
        path.appendBezierPathWithArcWithCenter({w - r, h - r}, r, 90, 0, true);
    else
        path.lineToPoint({w, h});
    path.lineToPoint({w, r});
    if (cornerType & kBottomRightCorner)
        path.appendBezierPathWithArcWithCenter({w - r, r}, r, 0, 270, true);
    else
        path.lineToPoint({w, 0});
    path.lineToPoint({r, 0});
    if (cornerType & kBottomLeftCorner)
        path.appendBezierPathWithArcWithCenter({r, r}, r, 270, 180, true);
    else
        path.lineToPoint({0, 0});
    path.closePath();
    // The outline was built from the origin, so it is moved to the rectangle's position last.
    path.transformUsingAffineTransform(QTransform::fromTranslate(rect.x(), rect.y()));
    return path;
}

QRectF RKRoundCorneredView::effectiveFillRect() const
{
    const QRectF b = bounds();
    // A fill 80 by 30 set in a view of 100 by 50 becomes 120 by 40 when the view grows to 140 by
    // 60.
    return QRectF(mFillRect.x(), mFillRect.y(), mFillRect.width() + b.width() - mInitialBounds.width(),
                  mFillRect.height() + b.height() - mInitialBounds.height());
}

platform::Color RKRoundCorneredView::currentFillColor() const
{
    if (mDeactiveBgColor && !(window() && window()->isActiveWindow()))
        return *mDeactiveBgColor;
    return mBgColor;
}

void RKRoundCorneredView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    platform::GraphicsContext context(&painter, height());
    // Set before the fill, since it affects only what is drawn afterwards.
    if (mShadow)
        context.setShadow(*mShadow);
    const QRectF rect = effectiveFillRect();
    mPath = mCorner == kPlainRectangle ? platform::BezierPath::bezierPathWithRect(rect)
                                       : bezierPathWithRoundedRect(rect, mCornerRadius, mCorner);
    context.setFillColor(currentFillColor());
    context.fillPath(mPath);
}

QPointF RKRoundCorneredView::locationInView(const QMouseEvent *event) const
{
    // Qt measures y from the top, the delegate from the bottom: in a view 100 high, 30 becomes 70.
    return QPointF(event->position().x(), height() - event->position().y());
}

void RKRoundCorneredView::mousePressEvent(QMouseEvent *event)
{
    if (mDelegate)
        mDelegate->mouseDownInsideView(locationInView(event));
    // Accepted even without a delegate, so the press does not travel on to the parent widget.
    event->accept();
}

void RKRoundCorneredView::mouseMoveEvent(QMouseEvent *event)
{
    // Drags only: plain moves (the main window turns tracking on) are no drags.
    if (event->buttons() != Qt::NoButton && mDelegate)
        mDelegate->mouseDraggedInsideView(locationInView(event));
    event->accept();
}

void RKRoundCorneredView::mouseReleaseEvent(QMouseEvent *event)
{
    if (mDelegate)
        mDelegate->mouseUpInsideView(locationInView(event));
    event->accept();
}
