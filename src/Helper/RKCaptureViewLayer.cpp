/*
 * Spreads a redraw request over the overlay views and remembers which of them have yet to paint. A
 * marked view goes into mNeedingDisplay along with its update(); the event filter installed by the
 * constructor takes it out when its paint event comes, and isDirty() is true in between.
 */
#include "Helper/RKCaptureViewLayer.h"

#include "Engine/RKSelectionView.h"

#include <QEvent>

RKCaptureViewLayer::RKCaptureViewLayer(const QList<RKSelectionView *> &viewList) : RKViewLayer(nullptr)
{
    for (RKSelectionView *view : viewList) {
        mViewList.append(view);
        view->installEventFilter(this);
    }
}

QList<RKSelectionView *> RKCaptureViewLayer::viewList() const
{
    QList<RKSelectionView *> views;
    // The views belong to their windows and may go before the layer does; their pointers then read
    // null and are left out.
    for (const QPointer<RKSelectionView> &view : mViewList) {
        if (view)
            views.append(view);
    }
    return views;
}

void RKCaptureViewLayer::mark(RKSelectionView *view, const QRect &widgetRect)
{
    view->update(widgetRect);
    mNeedingDisplay.insert(view);
}

void RKCaptureViewLayer::markAll()
{
    for (RKSelectionView *view : viewList())
        mark(view, view->rect());
}

void RKCaptureViewLayer::invalidateRect(const QRectF &rect)
{
    if (rect.isEmpty())
        return;
    for (RKSelectionView *view : viewList()) {
        const QRect part = view->widgetRectForScreenRect(rect).intersected(view->rect());
        if (!part.isEmpty())
            mark(view, part);
    }
}

bool RKCaptureViewLayer::isDirty() const
{
    return !mNeedingDisplay.isEmpty();
}

void RKCaptureViewLayer::validate()
{
    // Validating asks every view to draw again, so nothing stays stale on any screen.
    markAll();
}

QRectF RKCaptureViewLayer::bounds() const
{
    // united() with a null rectangle returns the other one, so this start does not pull the origin
    // into the result.
    QRectF united(0, 0, 0, 0);
    for (RKSelectionView *view : viewList())
        united = united.united(QRectF(view->geometry()));
    return united;
}

bool RKCaptureViewLayer::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the event before the view does, so a mark made during the painting stays for
    // the next one.
    if (event->type() == QEvent::Paint)
        mNeedingDisplay.remove(watched);
    else if (event->type() == QEvent::Destroy)
        mNeedingDisplay.remove(watched);
    return RKViewLayer::eventFilter(watched, event);
}
