#include "Platform/Imaging/CIAffineTransformFilter.h"

#include "Platform/Imaging/CIGeometry.h"
#include "Platform/Imaging/CISampling.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Whole-pixel moves: the same pixels, asked for at the shifted place.
class TranslatedProvider final : public CIImageProvider {
public:
    TranslatedProvider(CIImage input, QPoint offset) : mInput(std::move(input)), mOffset(offset) {}

    QImage render(const QRect &region) const override { return mInput.render(region.translated(-mOffset)); }

    const QImage *bitmap(QPoint *origin) const override
    {
        const QImage *pixels = mInput.provider()->bitmap(origin);
        *origin += mOffset;
        return pixels;
    }

private:
    CIImage mInput;
    QPoint mOffset;
};

class AffineProvider final : public CIImageProvider {
public:
    AffineProvider(CIImage input, const QTransform &transform, const QRectF &extent)
        : mInput(std::move(input)), mInverse(transform.inverted()), mExtent(extent)
    {
    }

    QImage render(const QRect &region) const override
    {
        const QRect valid = ciIsInfiniteRect(mExtent) ? region : region.intersected(ciIntegralRect(mExtent));
        if (valid.isEmpty())
            return ciTransparentImage(region.size());
        QRect source = ciIntegralRect(mInverse.mapRect(QRectF(valid))).adjusted(-1, -1, 1, 1);
        if (!mInput.isInfinite())
            source = source.intersected(ciIntegralRect(mInput.extent()).adjusted(-1, -1, 1, 1));
        if (source.isEmpty())
            return ciTransparentImage(region.size());
        QImage out = ciOutputImage(region.size(), valid == region);
        if (out.isNull())
            return out;
        const CIPixelBlock block = mInput.pixelBlock(source);
        const double stepX = mInverse.m11();
        const double stepY = mInverse.m12();
        const qint64 du = std::llround(stepX * 65536.0);
        const qint64 dv = std::llround(stepY * 65536.0);
        constexpr int kResync = 64;
        uchar *bits = out.bits();
        const qsizetype stride = out.bytesPerLine();
        ciParallelRows(valid.height(), valid.width(), [&](int first, int end) {
            for (int row = first; row < end; ++row) {
                const int y = valid.y() + row;
                auto *line = reinterpret_cast<QRgb *>(bits + ciRowIndex(region, y) * stride) +
                             (valid.x() - region.x());
                const QPointF start = mInverse.map(QPointF(valid.x() + 0.5, y + 0.5));
                // Fixed-point steps along the row, set right again every few pixels so that rounding in
                // the step cannot build up.
                if (stepY == 0) {
                    const qint64 v = CIPixelBlock::fixedCoordinate(start.y());
                    for (int i = 0; i < valid.width(); i += kResync)
                        block.sampleRow(line + i, std::min(kResync, valid.width() - i),
                                        CIPixelBlock::fixedCoordinate(start.x() + i * stepX), du, v);
                    continue;
                }
                for (int i = 0; i < valid.width(); i += kResync) {
                    const int n = std::min(kResync, valid.width() - i);
                    qint64 u = CIPixelBlock::fixedCoordinate(start.x() + i * stepX);
                    qint64 v = CIPixelBlock::fixedCoordinate(start.y() + i * stepY);
                    for (int k = 0; k < n; ++k, u += du, v += dv)
                        line[i + k] = block.sampleFixed(u, v);
                }
            }
        });
        return out;
    }

private:
    CIImage mInput;
    QTransform mInverse;
    QRectF mExtent;
};

bool isWhole(double value)
{
    return std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e9;
}

} // namespace

const CIFilterDescription &CIAffineTransformFilter::filterDescription()
{
    static const CIFilterDescription description{
        QStringLiteral("CIAffineTransform"),
        QStringLiteral("Affine Transform"),
        {kCICategoryGeometryAdjustment, kCICategoryVideo, kCICategoryStillImage, kCICategoryBuiltIn,
         kCICategoryHighDynamicRange},
        {
            ciImageInput(kCIInputImageKey, QStringLiteral("Image")),
            ciValueInput(kCIInputTransformKey, kCIClassAffineTransform, kCIAttributeTypeTransform,
                         QStringLiteral("Transform"), QTransform(), QTransform()),
        }};
    return description;
}

CIImage CIAffineTransformFilter::makeOutputImage() const
{
    const CIImage input = imageValue(kCIInputImageKey);
    if (input.isNull())
        return {};
    const QTransform transform = transformValue(kCIInputTransformKey);
    if (transform.isIdentity())
        return input;
    if (!transform.isInvertible())
        return {};
    const QRectF extent = ciTransformedRect(input.extent(), transform);
    if (transform.type() == QTransform::TxTranslate && isWhole(transform.dx()) && isWhole(transform.dy())) {
        const QPoint offset(int(transform.dx()), int(transform.dy()));
        return CIImage::imageWithProvider(std::make_shared<TranslatedProvider>(input, offset), extent);
    }
    return CIImage::imageWithProvider(std::make_shared<AffineProvider>(input, transform, extent), extent);
}

} // namespace platform
