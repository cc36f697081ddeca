#pragma once

#include "Platform/Imaging/CIImage.h"

#include <QImage>
#include <QRectF>

namespace platform {

// Renders images of the filter layer into bitmaps.
class CIContext {
public:
    // The pixels of rect: its origin taken down to whole pixels, its size cut to whole pixels. An
    // ARGB32 premultiplied picture whose first row is the rectangle's highest; null for an empty or
    // infinite rectangle, a null image, or when the memory cannot be had.
    QImage createCGImage(const CIImage &image, const QRectF &rect) const;
};

} // namespace platform
