#pragma once

#include "Engine/Layer/RKBaseLayer.h"

#include <QTransform>
#include <memory>

namespace platform {
class BitmapContext;
}

// A bitmap that drawing can be directed into and read back as an image: colour (premultiplied, rows
// padded to 64 bytes) or grey (one byte a pixel, no alpha). The rectangle's origin says where the
// rendered area lies in the caller's coordinates; its size, cut to whole numbers, is the bitmap's size
// in pixels. Drawing uses model space (y up) with the stored transform applied.
class RKOffscreenLayer : public RKBaseLayer {
public:
    // colorConfig 0 makes a grey layer, anything else a colour layer. None when the bitmap cannot be
    // made, for example for a zero width or height.
    static std::shared_ptr<RKOffscreenLayer> layerWithRect(const QRectF &rect, int colorConfig = 1);
    ~RKOffscreenLayer() override;

    // A different rectangle makes a new, empty bitmap; the same rectangle keeps the content.
    void setBounds(const QRectF &rect);
    QRectF bounds() const override { return mRect; }
    void setTransform(const QTransform &transform) { mTransform = transform; }
    QTransform transform() const { return mTransform; }
    bool isGrey() const { return mColorScale == 0; }
    qsizetype bytesPerRow() const;

    void lockFocus() override;
    void unlockFocus() override;
    platform::GraphicsContext *graphicsContext() const override { return mFocusContext.get(); }
    // The current content; colour layers answer premultiplied ARGB in the system colour space.
    QImage cgImage() const override;
    // The current content moved by the rectangle's origin.
    platform::CIImage image() const override;

private:
    RKOffscreenLayer(const QRectF &rect, int colorScale);
    bool setupBitmap();

    QRectF mRect;
    int mColorScale = 1;
    std::shared_ptr<platform::BitmapContext> mBitmapContext;
    QTransform mTransform;
    std::unique_ptr<platform::GraphicsContext> mFocusContext;
};
