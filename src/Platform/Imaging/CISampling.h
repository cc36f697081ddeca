#pragma once

#include <QImage>
#include <QRect>
#include <functional>

namespace platform {

// Shared pixel helpers of the filters: premultiplied ARGB32 values, blocks of the filter layer's space
// (y up) and work split over rows.

// The picture row that holds the space's row y of a block rendered for region.
inline int ciRowIndex(const QRect &region, int y)
{
    return region.y() + region.height() - 1 - y;
}

// A transparent picture of the given size, or a null one when the memory cannot be had.
QImage ciTransparentImage(QSize size);

// a × (256 − w) + b × w, over 256, rounded, for each channel at once; w from 0 to 256.
inline QRgb ciInterpolate(QRgb a, QRgb b, uint w)
{
    const uint v = 256 - w;
    const uint rb = ((((a & 0xff00ffu) * v) + ((b & 0xff00ffu) * w) + 0x800080u) >> 8) & 0xff00ffu;
    const uint ag = ((((a >> 8) & 0xff00ffu) * v) + (((b >> 8) & 0xff00ffu) * w) + 0x800080u) & 0xff00ff00u;
    return ag | rb;
}

// A rendered block with bilinear sampling: the pixel (i, j) has its centre at (i + 0.5, j + 0.5); samples
// reaching beyond the block take transparent there.
class CIPixelBlock {
public:
    CIPixelBlock(QImage image, const QRect &region);

    const QRect &region() const { return mRegion; }
    QRgb pixel(qint64 x, qint64 y) const
    {
        if (x < mLeft || x >= mRight || y < mBottom || y >= mTop)
            return 0;
        return row(y)[x - mLeft];
    }

    // 16.16 fixed point of a coordinate less half a pixel, taken down; far-away values are held at
    // about a million pixels, where every image is transparent.
    static qint64 fixedCoordinate(double coordinate)
    {
        constexpr double kBias = double(qint64(1) << 46);
        const double c = coordinate < -1e6 ? -1e6 : (coordinate > 1e6 ? 1e6 : coordinate);
        return qint64((c - 0.5) * 65536.0 + kBias) - (qint64(1) << 46);
    }

    QRgb sampleBilinear(double x, double y) const
    {
        return sampleFixed(fixedCoordinate(x), fixedCoordinate(y));
    }

    // The sample at fixed-point coordinates from fixedCoordinate; weights are rounded to 1/256.
    Q_ALWAYS_INLINE QRgb sampleFixed(qint64 u, qint64 v) const
    {
        u += 128;
        v += 128;
        const qint64 i = u >> 16;
        const qint64 j = v >> 16;
        const uint wx = uint(u >> 8) & 0xff;
        const uint wy = uint(v >> 8) & 0xff;
        if (i >= mLeft && i + 1 < mRight && j >= mBottom && j + 1 < mTop) {
            const QRgb *low = row(j) + (i - mLeft);
            const QRgb *high = row(j + 1) + (i - mLeft);
            return ciInterpolate(ciInterpolate(low[0], low[1], wx), ciInterpolate(high[0], high[1], wx), wy);
        }
        const QRgb lowRow = ciInterpolate(pixel(i, j), pixel(i + 1, j), wx);
        const QRgb highRow = ciInterpolate(pixel(i, j + 1), pixel(i + 1, j + 1), wx);
        return ciInterpolate(lowRow, highRow, wy);
    }

    // One output row whose samples all share a height (no rotation or shear): v fixed for the row, u
    // starting at u0 and growing by du, each in the fixed point of fixedCoordinate.
    void sampleRow(QRgb *out, int count, qint64 u0, qint64 du, qint64 v) const
    {
        v += 128;
        const qint64 j = v >> 16;
        const uint wy = uint(v >> 8) & 0xff;
        static const QRgb kClear[2] = {0, 0};
        const bool lowInside = j >= mBottom && j < mTop;
        const bool highInside = j + 1 >= mBottom && j + 1 < mTop;
        const QRgb *low = lowInside ? row(j) - mLeft : nullptr;
        const QRgb *high = highInside ? row(j + 1) - mLeft : nullptr;
        qint64 u = u0 + 128;
        for (int k = 0; k < count; ++k, u += du) {
            const qint64 i = u >> 16;
            const uint wx = uint(u >> 8) & 0xff;
            const QRgb *l = kClear;
            const QRgb *h = kClear;
            if (i >= mLeft && i + 1 < mRight) {
                if (low)
                    l = low + i;
                if (high)
                    h = high + i;
                out[k] = ciInterpolate(ciInterpolate(l[0], l[1], wx), ciInterpolate(h[0], h[1], wx), wy);
            } else {
                const QRgb lowRow = ciInterpolate(pixel(i, j), pixel(i + 1, j), wx);
                const QRgb highRow = ciInterpolate(pixel(i, j + 1), pixel(i + 1, j + 1), wx);
                out[k] = ciInterpolate(lowRow, highRow, wy);
            }
        }
    }

private:
    const QRgb *row(qint64 y) const
    {
        return reinterpret_cast<const QRgb *>(mBits + (mTop - 1 - y) * mStride);
    }

    QImage mImage;
    QRect mRegion;
    const uchar *mBits = nullptr;
    qsizetype mStride = 0;
    qint64 mLeft = 0, mRight = 0, mBottom = 0, mTop = 0;
};

// A picture of the size for a filter to fill: transparent unless every pixel will be written.
QImage ciOutputImage(QSize size, bool everyPixelWritten);

// Runs work(firstRow, endRow) over [0, rows) in bands on several threads when there is enough to share.
void ciParallelRows(int rows, qint64 pixelsPerRow, const std::function<void(int, int)> &work);

} // namespace platform
