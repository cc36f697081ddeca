#include "Engine/Layer/RKRelayLayer.h"

void RKRelayLayer::invalidateRect(const QRectF &rect)
{
    if (rect.isEmpty())
        return;
    RKBaseLayer::invalidateRect(rect);
    if (mRelay)
        mRelay(rect);
}
