#include "Platform/Imaging/CIImage.h"

#include "Platform/Imaging/CIFilter.h"
#include "Platform/Imaging/CIGeometry.h"
#include "Platform/Imaging/CISampling.h"
#include "Platform/Imaging/CIVector.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

class BitmapProvider final : public CIImageProvider {
public:
    BitmapProvider(QImage image, QPoint origin) : mImage(std::move(image)), mRect(origin, mImage.size()) {}

    QImage render(const QRect &region) const override
    {
        if (region == mRect)
            return mImage; // shared, no copy
        QImage out = ciTransparentImage(region.size());
        const QRect common = region.intersected(mRect);
        if (out.isNull() || common.isEmpty())
            return out;
        const int bytes = common.width() * 4;
        for (int y = common.y(); y < common.y() + common.height(); ++y) {
            const auto *from = reinterpret_cast<const QRgb *>(mImage.constScanLine(ciRowIndex(mRect, y))) +
                               (common.x() - mRect.x());
            auto *to =
                reinterpret_cast<QRgb *>(out.scanLine(ciRowIndex(region, y))) + (common.x() - region.x());
            std::memcpy(to, from, size_t(bytes));
        }
        return out;
    }

    const QImage *bitmap(QPoint *origin) const override
    {
        *origin = mRect.topLeft();
        return &mImage;
    }

private:
    QImage mImage;
    QRect mRect;
};

class ColorProvider final : public CIImageProvider {
public:
    explicit ColorProvider(QRgb premultiplied) : mColor(premultiplied) {}

    QImage render(const QRect &region) const override
    {
        QImage out(region.size(), QImage::Format_ARGB32_Premultiplied);
        if (!out.isNull())
            out.fill(mColor);
        return out;
    }

private:
    QRgb mColor;
};

int channel(double component)
{
    return int(std::lround(std::clamp(component, 0.0, 1.0) * 255));
}

} // namespace

CIImage CIImage::imageWithQImage(const QImage &image, QPoint origin)
{
    if (image.isNull())
        return {};
    CIImage result;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    result.mExtent = QRectF(origin, pixels.size());
    result.mProvider = std::make_shared<BitmapProvider>(pixels, origin);
    return result;
}

CIImage CIImage::imageWithColor(const Color &color)
{
    CIImage result;
    result.mExtent = ciInfiniteRect();
    result.mProvider = std::make_shared<ColorProvider>(
        qPremultiply(qRgba(channel(color.redComponent()), channel(color.greenComponent()),
                           channel(color.blueComponent()), channel(color.alphaComponent()))));
    return result;
}

CIImage CIImage::imageWithProvider(std::shared_ptr<const CIImageProvider> provider, const QRectF &extent)
{
    CIImage result;
    if (!provider || extent.isEmpty())
        return result;
    result.mExtent = extent;
    result.mProvider = std::move(provider);
    return result;
}

bool CIImage::isInfinite() const
{
    return ciIsInfiniteRect(mExtent);
}

CIImage CIImage::imageByApplyingTransform(const QTransform &transform) const
{
    auto filter = CIFilter::filterWithName(QStringLiteral("CIAffineTransform"));
    filter->setValue(QVariant::fromValue(*this), kCIInputImageKey);
    filter->setValue(transform, kCIInputTransformKey);
    return filter->outputImage();
}

CIImage CIImage::imageByCroppingToRect(const QRectF &rect) const
{
    auto filter = CIFilter::filterWithName(QStringLiteral("CICrop"));
    filter->setValue(QVariant::fromValue(*this), kCIInputImageKey);
    filter->setValue(QVariant::fromValue(CIVector::vectorWithRect(rect)), QStringLiteral("inputRectangle"));
    return filter->outputImage();
}

CIPixelBlock CIImage::pixelBlock(const QRect &region) const
{
    QPoint origin;
    if (mProvider)
        if (const QImage *pixels = mProvider->bitmap(&origin))
            return CIPixelBlock(*pixels, QRect(origin, pixels->size()));
    return CIPixelBlock(render(region), region);
}

QImage CIImage::render(const QRect &region) const
{
    if (region.isEmpty())
        return {};
    if (!mProvider)
        return ciTransparentImage(region.size());
    return mProvider->render(region);
}

} // namespace platform
