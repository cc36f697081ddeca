#include "Platform/Imaging/CISourceOverCompositingFilter.h"

#include "Platform/Imaging/CIGeometry.h"
#include "Platform/Imaging/CIKernels.h"
#include "Platform/Imaging/CISampling.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Each premultiplied channel: source + destination × (1 − source alpha); never more than 255.
QRgb over(QRgb source, QRgb destination, uint alpha)
{
    const uint keep = 255 - alpha;
    auto channel = [&](int shift) {
        const uint s = (source >> shift) & 0xff;
        const uint d = (destination >> shift) & 0xff;
        return std::min(255u, s + (d * keep + 127) / 255) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

class SourceOverProvider final : public CIImageProvider {
public:
    SourceOverProvider(CIImage image, CIImage background, const QRectF &extent)
        : mImage(std::move(image)), mBackground(std::move(background)), mExtent(extent)
    {
    }

    QImage render(const QRect &region) const override
    {
        // Only the part inside the extent is composed; the rest stays transparent.
        return ciRenderWithin(region, mExtent, [this](const QRect &valid) { return compose(valid); });
    }

private:
    QImage compose(const QRect &region) const
    {
        const QImage image = mImage.render(region);
        QImage out = mBackground.render(region);
        if (image.isNull() || out.isNull())
            return {};
        uchar *bits = out.bits(); // detaches once, before the threads start
        const qsizetype stride = out.bytesPerLine();
        ciParallelRows(region.height(), region.width(), [&](int first, int end) {
            for (int row = first; row < end; ++row) {
                const auto *s = reinterpret_cast<const QRgb *>(image.constScanLine(row));
                auto *d = reinterpret_cast<QRgb *>(bits + row * stride);
                for (int x = 0; x < region.width(); ++x) {
                    const uint alpha = qAlpha(s[x]);
                    if (alpha == 255)
                        d[x] = s[x];
                    else if (s[x] != 0)
                        d[x] = over(s[x], d[x], alpha);
                }
            }
        });
        return out;
    }

    CIImage mImage;
    CIImage mBackground;
    QRectF mExtent;
};

} // namespace

const CIFilterDescription &CISourceOverCompositingFilter::filterDescription()
{
    static const CIFilterDescription description{
        QStringLiteral("CISourceOverCompositing"),
        QStringLiteral("Source Over"),
        {kCICategoryCompositeOperation, kCICategoryVideo, kCICategoryStillImage, kCICategoryInterlaced,
         kCICategoryNonSquarePixels, kCICategoryBuiltIn, kCICategoryHighDynamicRange},
        {
            ciImageInput(kCIInputImageKey, QStringLiteral("Image")),
            ciImageInput(kCIInputBackgroundImageKey, QStringLiteral("Background Image")),
        }};
    return description;
}

CIImage CISourceOverCompositingFilter::makeOutputImage() const
{
    const CIImage image = imageValue(kCIInputImageKey);
    if (image.isNull())
        return {};
    const CIImage background = imageValue(kCIInputBackgroundImageKey);
    const QRectF extent = ciUnion(image.extent(), background.extent());
    return CIImage::imageWithProvider(std::make_shared<SourceOverProvider>(image, background, extent),
                                      extent);
}

} // namespace platform
