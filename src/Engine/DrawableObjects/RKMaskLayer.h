#pragma once

#include "Engine/Layer/RKOffscreenLayer.h"

#include <memory>

// The bitmap an image's eraser strokes are drawn into: one grey byte a document unit, no alpha, rows exactly
// the width, starting black (nothing erased). White marks what the eraser took away.
class RKMaskLayer {
public:
    // The rectangle's size is cut to whole units. None for an empty rectangle or when there is no memory.
    static std::shared_ptr<RKOffscreenLayer> layerWithRect(const QRectF &rect);
};
