#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Imaging/CIImageProvider.h"
#include "Platform/Imaging/CISampling.h"

#include <QImage>
#include <QMetaType>
#include <QRectF>
#include <QTransform>
#include <memory>

namespace platform {

// An image of the filter layer: a recipe for pixels over an extent in a space whose y axis points up,
// evaluated only when a block of it is rendered. The extent may be the infinite rectangle (an image
// without bounds, such as a constant colour); such images must be cropped before they are rendered whole.
// Copies are cheap and share the recipe.
class CIImage {
public:
    CIImage() = default; // the null image

    // A bitmap whose pixels cover (origin, size): its first row lies highest.
    static CIImage imageWithQImage(const QImage &image, QPoint origin = {});
    // A colour everywhere: infinite extent.
    static CIImage imageWithColor(const Color &color);
    static CIImage imageWithProvider(std::shared_ptr<const CIImageProvider> provider, const QRectF &extent);

    bool isNull() const { return !mProvider; }
    // QRectF() for the null image, the infinite rectangle for an image without bounds.
    QRectF extent() const { return mExtent; }
    bool isInfinite() const;

    // Through the "CIAffineTransform" and "CICrop" filters.
    CIImage imageByApplyingTransform(const QTransform &transform) const;
    CIImage imageByCroppingToRect(const QRectF &rect) const;

    // The pixels of a block of whole pixels (see CIImageProvider); transparent where the image has none.
    // Null when the memory cannot be had.
    QImage render(const QRect &region) const;

    // Pixels for sampling that cover at least the region: the backing bitmap itself when there is one.
    CIPixelBlock pixelBlock(const QRect &region) const;

    const std::shared_ptr<const CIImageProvider> &provider() const { return mProvider; }

private:
    QRectF mExtent;
    std::shared_ptr<const CIImageProvider> mProvider;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::CIImage)
