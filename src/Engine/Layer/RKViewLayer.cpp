/*
 * Turns invalidated rectangles into repaint requests for a widget, or hands them to a relay, and
 * keeps a dirty flag that the widget's own paint event clears through an event filter.
 */
#include "Engine/Layer/RKViewLayer.h"

#include <QEvent>
#include <QWidget>

RKViewLayer::RKViewLayer(QWidget *view) : mView(view)
{
    if (mView)
        mView->installEventFilter(this);
}

RKViewLayer::~RKViewLayer()
{
    // The pointer is null here if the widget was destroyed before the layer.
    if (mView)
        mView->removeEventFilter(this);
}

void RKViewLayer::invalidateRect(const QRectF &rect)
{
    if (!mView || rect.isEmpty())
        return;
    if (mRelay) {
        mRelay(rect);
        mNeedsDisplay = true;
        return;
    }
    // Flip into the widget's top-down coordinates and round outwards so no edge pixel is missed.
    const QRectF widgetRect(rect.x(), mView->height() - rect.y() - rect.height(), rect.width(),
                            rect.height());
    // In a widget 100 high, a rectangle at y 10 with height 20 gets the top 100 - 10 - 20 = 70.
    mView->update(widgetRect.toAlignedRect());
    mNeedsDisplay = true;
}

bool RKViewLayer::isDirty() const
{
    return mView && mNeedsDisplay;
}

void RKViewLayer::validate()
{
    mNeedsDisplay = false;
}

QRectF RKViewLayer::bounds() const
{
    if (!mView)
        return {};
    return QRectF(0, 0, mView->width(), mView->height());
}

bool RKViewLayer::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the widget paints, so an invalidation made during painting leaves the
    // layer dirty again.
    if (watched == mView && event->type() == QEvent::Paint)
        mNeedsDisplay = false;
    return QObject::eventFilter(watched, event);
}
