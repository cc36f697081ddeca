#include "Platform/Imaging/CICropFilter.h"

#include "Platform/Imaging/CIGeometry.h"
#include "Platform/Imaging/CISampling.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

class CropProvider final : public CIImageProvider {
public:
    CropProvider(CIImage input, const QRectF &rect) : mInput(std::move(input)), mRect(rect) {}

    QImage render(const QRect &region) const override
    {
        const QRect kept = region.intersected(keptPixels(region));
        if (kept == region)
            return mInput.render(region);
        QImage out = ciTransparentImage(region.size());
        if (out.isNull() || kept.isEmpty())
            return out;
        const QImage part = mInput.render(kept);
        if (part.isNull())
            return {};
        for (int row = 0; row < kept.height(); ++row)
            std::memcpy(reinterpret_cast<QRgb *>(
                            out.scanLine(ciRowIndex(region, kept.y() + kept.height() - 1 - row))) +
                            (kept.x() - region.x()),
                        part.constScanLine(row), size_t(kept.width()) * 4);
        return out;
    }

private:
    // The pixels whose centres lie in the rectangle, as far as the region reaches.
    QRect keptPixels(const QRect &region) const
    {
        if (ciIsInfiniteRect(mRect))
            return region;
        auto first = [](double low, int limit) { return int(std::max<double>(limit, std::ceil(low - 0.5))); };
        auto end = [](double high, int limit) { return int(std::min<double>(limit, std::ceil(high - 0.5))); };
        const int left = first(mRect.left(), region.left());
        const int right = end(mRect.right(), region.x() + region.width());
        const int bottom = first(mRect.top(), region.top());
        const int top = end(mRect.bottom(), region.y() + region.height());
        if (right <= left || top <= bottom)
            return {};
        return QRect(left, bottom, right - left, top - bottom);
    }

    CIImage mInput;
    QRectF mRect;
};

} // namespace

const CIFilterDescription &CICropFilter::filterDescription()
{
    static const CIFilterDescription description{
        QStringLiteral("CICrop"),
        QStringLiteral("Crop"),
        {kCICategoryGeometryAdjustment, kCICategoryVideo, kCICategoryStillImage, kCICategoryBuiltIn,
         kCICategoryHighDynamicRange},
        {
            ciImageInput(kCIInputImageKey, QStringLiteral("Image")),
            ciValueInput(kCIInputRectangleKey, kCIClassVector, kCIAttributeTypeRectangle,
                         QStringLiteral("Rectangle"),
                         QVariant::fromValue(CIVector::vectorWithRect(ciInfiniteRect()))),
        }};
    return description;
}

CIImage CICropFilter::makeOutputImage() const
{
    const CIImage input = imageValue(kCIInputImageKey);
    if (input.isNull())
        return {};
    const CIVector vector = vectorValue(kCIInputRectangleKey);
    const QRectF rect = vector.count() >= 4 ? vector.rectValue() : QRectF();
    const QRectF extent = ciIntersection(input.extent(), rect);
    if (extent.isEmpty())
        return {};
    return CIImage::imageWithProvider(std::make_shared<CropProvider>(input, rect), extent);
}

} // namespace platform
