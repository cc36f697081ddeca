#include "Platform/Imaging/CIBlendWithMaskFilter.h"

#include "Platform/Imaging/CIGeometry.h"
#include "Platform/Imaging/CISampling.h"

namespace platform {

namespace {

class BlendWithMaskProvider final : public CIImageProvider {
public:
    BlendWithMaskProvider(CIImage image, CIImage background, CIImage mask, const QRectF &extent)
        : mImage(std::move(image)), mBackground(std::move(background)), mMask(std::move(mask)),
          mExtent(extent)
    {
    }

    QImage render(const QRect &region) const override
    {
        QImage out = ciTransparentImage(region.size());
        const QRect valid = ciIsInfiniteRect(mExtent) ? region : region.intersected(ciIntegralRect(mExtent));
        if (out.isNull() || valid.isEmpty())
            return out;
        const QImage image = mImage.render(valid);
        const QImage background = mBackground.render(valid);
        const QImage mask = mMask.render(valid);
        if (image.isNull() || background.isNull() || mask.isNull())
            return {};
        uchar *bits = out.bits();
        const qsizetype stride = out.bytesPerLine();
        ciParallelRows(valid.height(), valid.width(), [&](int first, int end) {
            for (int row = first; row < end; ++row) {
                const auto *i = reinterpret_cast<const QRgb *>(image.constScanLine(row));
                const auto *b = reinterpret_cast<const QRgb *>(background.constScanLine(row));
                const auto *m = reinterpret_cast<const QRgb *>(mask.constScanLine(row));
                auto *o = reinterpret_cast<QRgb *>(
                              bits + ciRowIndex(region, valid.y() + valid.height() - 1 - row) * stride) +
                          (valid.x() - region.x());
                for (int x = 0; x < valid.width(); ++x) {
                    const uint luminance =
                        (54 * qRed(m[x]) + 183 * qGreen(m[x]) + 19 * qBlue(m[x]) + 128) >> 8;
                    o[x] = ciInterpolate(b[x], i[x], (luminance * 256 + 127) / 255);
                }
            }
        });
        return out;
    }

private:
    CIImage mImage;
    CIImage mBackground;
    CIImage mMask;
    QRectF mExtent;
};

} // namespace

const CIFilterDescription &CIBlendWithMaskFilter::filterDescription()
{
    static const CIFilterDescription description{
        QStringLiteral("CIBlendWithMask"),
        QStringLiteral("Blend With Mask"),
        {kCICategoryCompositeOperation, kCICategoryVideo, kCICategoryStillImage, kCICategoryInterlaced,
         kCICategoryNonSquarePixels, kCICategoryBuiltIn, kCICategoryHighDynamicRange},
        {
            ciImageInput(kCIInputImageKey, QStringLiteral("Image")),
            ciImageInput(kCIInputBackgroundImageKey, QStringLiteral("Background Image")),
            ciImageInput(kCIInputMaskImageKey, QStringLiteral("Mask Image")),
        }};
    return description;
}

CIImage CIBlendWithMaskFilter::makeOutputImage() const
{
    const CIImage image = imageValue(kCIInputImageKey);
    if (image.isNull())
        return {};
    const CIImage background = imageValue(kCIInputBackgroundImageKey);
    const CIImage mask = imageValue(kCIInputMaskImageKey);
    const QRectF extent = ciUnion(background.extent(), ciIntersection(image.extent(), mask.extent()));
    return CIImage::imageWithProvider(
        std::make_shared<BlendWithMaskProvider>(image, background, mask, extent), extent);
}

} // namespace platform
