#pragma once

#include "Platform/Imaging/CIImage.h"

#include <QImage>
#include <QRectF>

namespace platform {
class GraphicsContext;
}

// The surface an annotation draws on and reports its changes to. This base keeps the area waiting to be
// redrawn; the off-screen and view layers answer the same operations their own way, so callers hold any
// layer as an RKBaseLayer.
class RKBaseLayer {
public:
    RKBaseLayer() = default;
    virtual ~RKBaseLayer() = default;
    RKBaseLayer(const RKBaseLayer &) = delete;
    RKBaseLayer &operator=(const RKBaseLayer &) = delete;

    // Adds the rectangle to the area to redraw; empty rectangles add nothing.
    virtual void invalidateRect(const QRectF &rect);
    virtual bool isDirty() const;
    virtual QRectF dirtyRect() const;
    // Nothing left to redraw.
    virtual void validate();

    // Drawing between these two goes into the layer, through graphicsContext().
    virtual void lockFocus() {}
    virtual void unlockFocus() {}
    // The context to draw into while focus is locked; none otherwise, and for layers that cannot be
    // drawn into directly.
    virtual platform::GraphicsContext *graphicsContext() const { return nullptr; }

    // The layer's content placed where the layer lies; the null image for layers without pixels.
    virtual platform::CIImage image() const { return {}; }
    // A new image of the layer's content; a null image for layers without pixels of their own.
    virtual QImage cgImage() const { return {}; }
    virtual QRectF bounds() const { return {}; }

private:
    QRectF mDirtyRect;
};
