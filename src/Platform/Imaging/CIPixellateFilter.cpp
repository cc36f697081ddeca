#include "Platform/Imaging/CIPixellateFilter.h"

#include "Platform/Imaging/CIGeometry.h"
#include "Platform/Imaging/CISampling.h"

#include <cmath>
#include <cstring>

namespace platform {

namespace {

class PixellateProvider final : public CIImageProvider {
public:
    PixellateProvider(CIImage input, QPointF center, double scale, const QRectF &extent)
        : mInput(std::move(input)), mCenter(center), mScale(scale), mExtent(extent)
    {
    }

    QImage render(const QRect &region) const override
    {
        const QRect valid = ciIsInfiniteRect(mExtent) ? region : region.intersected(ciIntegralRect(mExtent));
        if (valid.isEmpty())
            return ciTransparentImage(region.size());
        // The squares' centres over the valid block, and the pixels their samples need.
        const double firstX = centreOf(cellOf(valid.x() + 0.5, mCenter.x()), mCenter.x());
        const double lastX = centreOf(cellOf(valid.x() + valid.width() - 0.5, mCenter.x()), mCenter.x());
        const double firstY = centreOf(cellOf(valid.y() + 0.5, mCenter.y()), mCenter.y());
        const double lastY = centreOf(cellOf(valid.y() + valid.height() - 0.5, mCenter.y()), mCenter.y());
        QRect source = ciIntegralRect(
            QRectF(firstX, firstY, lastX - firstX, lastY - firstY).normalized().adjusted(-1, -1, 1, 1));
        if (!mInput.isInfinite())
            source = source.intersected(ciIntegralRect(mInput.extent()).adjusted(-1, -1, 1, 1));
        if (source.isEmpty())
            return ciTransparentImage(region.size());
        QImage out = ciOutputImage(region.size(), valid == region);
        if (out.isNull())
            return out;
        const CIPixelBlock block = mInput.pixelBlock(source);

        uchar *bits = out.bits();
        const qsizetype stride = out.bytesPerLine();
        ciParallelRows(valid.height(), valid.width(), [&](int first, int end) {
            double previousCell = std::nan("");
            const QRgb *previousLine = nullptr;
            for (int row = first; row < end; ++row) {
                const int y = valid.y() + row;
                auto *line = reinterpret_cast<QRgb *>(bits + ciRowIndex(region, y) * stride) +
                             (valid.x() - region.x());
                const double cellY = cellOf(y + 0.5, mCenter.y());
                if (previousLine && cellY == previousCell) { // same row of squares as the line before
                    std::memcpy(line, previousLine, size_t(valid.width()) * 4);
                    continue;
                }
                const double sampleY = centreOf(cellY, mCenter.y());
                int x = valid.x();
                const int endX = valid.x() + valid.width();
                while (x < endX) {
                    const double cellX = cellOf(x + 0.5, mCenter.x());
                    const QRgb color = block.sampleBilinear(centreOf(cellX, mCenter.x()), sampleY);
                    // Pixels whose centres lie before the square's right edge.
                    const double edge = mCenter.x() + (cellX + 1) * mScale;
                    int spanEnd = int(std::min<double>(endX, std::ceil(edge - 0.5)));
                    if (spanEnd <= x)
                        spanEnd = x + 1;
                    std::fill(line + (x - valid.x()), line + (spanEnd - valid.x()), color);
                    x = spanEnd;
                }
                previousCell = cellY;
                previousLine = line;
            }
        });
        return out;
    }

private:
    double cellOf(double coordinate, double origin) const
    {
        return std::floor((coordinate - origin) / mScale);
    }
    double centreOf(double cell, double origin) const { return origin + (cell + 0.5) * mScale; }

    CIImage mInput;
    QPointF mCenter;
    double mScale;
    QRectF mExtent;
};

} // namespace

const CIFilterDescription &CIPixellateFilter::filterDescription()
{
    static const CIFilterDescription description{
        QStringLiteral("CIPixellate"),
        QStringLiteral("Pixellate"),
        {kCICategoryStylize, kCICategoryVideo, kCICategoryStillImage, kCICategoryBuiltIn},
        {
            ciImageInput(kCIInputImageKey, QStringLiteral("Image")),
            ciValueInput(kCIInputCenterKey, kCIClassVector, kCIAttributeTypePosition,
                         QStringLiteral("Center"), QVariant::fromValue(CIVector(150, 150))),
            {kCIInputScaleKey, kCIClassNumber, kCIAttributeTypeDistance, QStringLiteral("Scale"), 8.0, 1.0,
             1.0, QVariant(), 1.0, 100.0},
        }};
    return description;
}

CIImage CIPixellateFilter::makeOutputImage() const
{
    const CIImage input = imageValue(kCIInputImageKey);
    if (input.isNull())
        return {};
    const double requested = numberValue(kCIInputScaleKey);
    // Squares smaller than a pixel are no pixellation, and zero would divide by nothing.
    const double scale = std::isfinite(requested) && requested >= 1.0 ? requested : 1.0;
    const QPointF center = vectorValue(kCIInputCenterKey).pointValue();
    QRectF extent = input.extent();
    if (!input.isInfinite()) {
        const double left = center.x() + std::floor((extent.left() - center.x()) / scale) * scale;
        const double bottom = center.y() + std::floor((extent.top() - center.y()) / scale) * scale;
        const double right = center.x() + std::ceil((extent.right() - center.x()) / scale) * scale;
        const double top = center.y() + std::ceil((extent.bottom() - center.y()) / scale) * scale;
        extent = QRectF(left, bottom, right - left, top - bottom);
    }
    // Squares of one pixel on a whole-number grid sample every pixel at its centre: the pixels themselves.
    if (scale == 1.0 && center.x() == std::floor(center.x()) && center.y() == std::floor(center.y()))
        return CIImage::imageWithProvider(input.provider(), extent);
    return CIImage::imageWithProvider(std::make_shared<PixellateProvider>(input, center, scale, extent),
                                      extent);
}

} // namespace platform
