#include "Engine/DrawableObjects/RKMaskLayer.h"

std::shared_ptr<RKOffscreenLayer> RKMaskLayer::layerWithRect(const QRectF &rect)
{
    // The grey off-screen layout is the mask's layout already: one byte a pixel, unpadded rows, black.
    return RKOffscreenLayer::layerWithRect(rect, 0);
}
