#include "Engine/Layer/RKBaseLayer.h"

void RKBaseLayer::invalidateRect(const QRectF &rect)
{
    if (rect.isEmpty())
        return;
    mDirtyRect = mDirtyRect.isEmpty() ? rect : mDirtyRect.united(rect);
}

bool RKBaseLayer::isDirty() const
{
    return !mDirtyRect.isEmpty();
}

QRectF RKBaseLayer::dirtyRect() const
{
    return mDirtyRect;
}

void RKBaseLayer::validate()
{
    mDirtyRect = QRectF();
}
