#pragma once

#include <QImage>
#include <QRect>

namespace platform {

// What gives an image of the filter layer its pixels. A provider renders any block of whole pixels of the
// layer's space, the pixel (x, y) covering [x, x + 1) × [y, y + 1) with y up, into an ARGB32 premultiplied
// picture of the block's size whose first row is the block's highest. Pixels without content are
// transparent. Providers are immutable and may be asked from several threads at once.
class CIImageProvider {
public:
    virtual ~CIImageProvider() = default;
    virtual QImage render(const QRect &region) const = 0;

    // The whole bitmap behind the provider, when it is nothing but one, with the place of its bottom-left
    // pixel; samplers read it directly instead of a copy. Null otherwise.
    virtual const QImage *bitmap(QPoint *origin) const
    {
        Q_UNUSED(origin);
        return nullptr;
    }
};

} // namespace platform
