#pragma once

// The kernel templates every table filter is made of.
//
// Working colour space: the stored 8-bit, gamma-encoded sRGB values, premultiplied. Convolutions, sampling
// and compositing work on premultiplied values; per-pixel colour operations see unpremultiplied values in
// [0, 1] of the same encoding. An operation defined in linear light (exposure) is written as a curve that
// decodes, works and encodes again, so nothing else changes space.
//
// Edge rule: convolutions repeat the input's edge pixels, so a blur neither darkens nor fades at the
// border and keeps the input's extent. Warps, cells and masked images are transparent outside the input.

#include "Platform/Imaging/CIGeometry.h"
#include "Platform/Imaging/CIImage.h"
#include "Platform/Imaging/CISampling.h"

#include <QPointF>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// An unpremultiplied colour in [0, 1].
struct CIPixel {
    float r = 0, g = 0, b = 0, a = 0;
};

inline CIPixel ciUnpremultiply(QRgb p)
{
    const uint a = qAlpha(p);
    if (a == 0)
        return {};
    const float k = 1.0f / float(a);
    return {float(qRed(p)) * k, float(qGreen(p)) * k, float(qBlue(p)) * k, float(a) / 255.0f};
}

inline uint ciChannel(float v)
{
    return uint(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

inline QRgb ciPremultiply(const CIPixel &c)
{
    const float a = std::clamp(c.a, 0.0f, 1.0f);
    const uint alpha = ciChannel(a);
    if (alpha == 0)
        return 0;
    auto channel = [&](float v) { return std::min(alpha, ciChannel(std::clamp(v, 0.0f, 1.0f) * a)); };
    return qRgba(int(channel(c.r)), int(channel(c.g)), int(channel(c.b)), int(alpha));
}

// Rec. 709 luminance of an unpremultiplied colour.
inline float ciLuminance(const CIPixel &c)
{
    return 0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b;
}

// Renders the part of region inside extent with renderValid(valid) and leaves the rest transparent.
// renderValid answers a picture of valid's size; null pictures stay null.
template <typename RenderValid>
QImage ciRenderWithin(const QRect &region, const QRectF &extent, RenderValid renderValid)
{
    const QRect valid = ciIsInfiniteRect(extent) ? region : region.intersected(ciIntegralRect(extent));
    if (valid == region)
        return renderValid(region);
    QImage out = ciTransparentImage(region.size());
    if (out.isNull() || valid.isEmpty())
        return out;
    const QImage part = renderValid(valid);
    if (part.isNull())
        return {};
    for (int row = 0; row < valid.height(); ++row)
        std::memcpy(
            reinterpret_cast<QRgb *>(out.scanLine(ciRowIndex(region, valid.y() + valid.height() - 1 - row))) +
                (valid.x() - region.x()),
            part.constScanLine(row), size_t(valid.width()) * 4);
    return out;
}

// --- per-pixel colour ---------------------------------------------------------------------------------

// f(double x, double y, QRgb premultiplied) → QRgb, with (x, y) the pixel's centre in the layer's space.
template <typename F> class CIPositionProvider final : public CIImageProvider {
public:
    CIPositionProvider(CIImage input, F f) : mInput(std::move(input)), mF(std::move(f)) {}

    QImage render(const QRect &region) const override
    {
        return ciRenderWithin(region, mInput.extent(), [&](const QRect &valid) {
            QImage out = mInput.render(valid);
            if (out.isNull())
                return out;
            uchar *bits = out.bits();
            const qsizetype stride = out.bytesPerLine();
            ciParallelRows(valid.height(), valid.width(), [&](int first, int end) {
                for (int row = first; row < end; ++row) {
                    auto *line = reinterpret_cast<QRgb *>(bits + row * stride);
                    const double y = valid.y() + valid.height() - 1 - row + 0.5;
                    for (int x = 0; x < valid.width(); ++x)
                        line[x] = mF(valid.x() + x + 0.5, y, line[x]);
                }
            });
            return out;
        });
    }

private:
    CIImage mInput;
    F mF;
};

template <typename F> CIImage ciPositionKernel(const CIImage &input, F f)
{
    if (input.isNull())
        return {};
    return CIImage::imageWithProvider(std::make_shared<CIPositionProvider<F>>(input, std::move(f)),
                                      input.extent());
}

// f(QRgb premultiplied) → QRgb premultiplied, over the input's extent.
template <typename F> CIImage ciPointKernel(const CIImage &input, F f)
{
    return ciPositionKernel(input, [f = std::move(f)](double, double, QRgb p) { return f(p); });
}

// f(QRgb a, QRgb b) → QRgb for two images over a's extent (b transparent where it has nothing).
template <typename F> class CICombineProvider final : public CIImageProvider {
public:
    CICombineProvider(CIImage a, CIImage b, F f) : mA(std::move(a)), mB(std::move(b)), mF(std::move(f)) {}

    QImage render(const QRect &region) const override
    {
        return ciRenderWithin(region, mA.extent(), [&](const QRect &valid) {
            QImage out = mA.render(valid);
            const QImage other = mB.render(valid);
            if (out.isNull() || other.isNull())
                return QImage();
            uchar *bits = out.bits();
            const qsizetype stride = out.bytesPerLine();
            ciParallelRows(valid.height(), valid.width(), [&](int first, int end) {
                for (int row = first; row < end; ++row) {
                    auto *line = reinterpret_cast<QRgb *>(bits + row * stride);
                    const auto *b = reinterpret_cast<const QRgb *>(other.constScanLine(row));
                    for (int x = 0; x < valid.width(); ++x)
                        line[x] = mF(line[x], b[x]);
                }
            });
            return out;
        });
    }

private:
    CIImage mA, mB;
    F mF;
};

template <typename F> CIImage ciCombineKernel(const CIImage &a, const CIImage &b, F f)
{
    if (a.isNull() || b.isNull())
        return {};
    return CIImage::imageWithProvider(std::make_shared<CICombineProvider<F>>(a, b, std::move(f)), a.extent());
}

// --- geometric warps ----------------------------------------------------------------------------------

// map(QPointF destination) → QPointF source, sampled bilinearly, transparent outside the input. The
// source block is the input's extent, or for an infinite input the region grown by reach pixels.
template <typename Map> class CIWarpProvider final : public CIImageProvider {
public:
    CIWarpProvider(CIImage input, Map map, QRectF extent, double reach)
        : mInput(std::move(input)), mMap(std::move(map)), mExtent(extent), mReach(reach)
    {
    }

    QImage render(const QRect &region) const override
    {
        return ciRenderWithin(region, mExtent, [&](const QRect &valid) {
            QImage out = ciOutputImage(valid.size(), true);
            if (out.isNull())
                return out;
            const QRect source = mInput.isInfinite()
                                     ? valid.adjusted(-int(mReach), -int(mReach), int(mReach), int(mReach))
                                     : ciIntegralRect(mInput.extent());
            const CIPixelBlock block = mInput.pixelBlock(source);
            uchar *bits = out.bits();
            const qsizetype stride = out.bytesPerLine();
            ciParallelRows(valid.height(), valid.width(), [&](int first, int end) {
                for (int row = first; row < end; ++row) {
                    auto *line = reinterpret_cast<QRgb *>(bits + row * stride);
                    const double y = valid.y() + valid.height() - 1 - row + 0.5;
                    for (int x = 0; x < valid.width(); ++x) {
                        const QPointF s = mMap(QPointF(valid.x() + x + 0.5, y));
                        line[x] = block.sampleBilinear(s.x(), s.y());
                    }
                }
            });
            return out;
        });
    }

private:
    CIImage mInput;
    Map mMap;
    QRectF mExtent;
    double mReach;
};

template <typename Map>
CIImage ciWarpKernel(const CIImage &input, Map map, const QRectF &extent, double reach = 0)
{
    if (input.isNull() || extent.isEmpty())
        return {};
    return CIImage::imageWithProvider(
        std::make_shared<CIWarpProvider<Map>>(input, std::move(map), extent, reach), extent);
}

// --- convolutions -------------------------------------------------------------------------------------

// One tap of an integer convolution: a whole-pixel offset and a weight out of 65536.
struct CIConvolutionTap {
    int dx = 0;
    int dy = 0;
    uint16_t weight = 0;
};

// Weights of a symmetric 1-D kernel, index 0 the leftmost, summing to 65536 exactly. Empty when the
// kernel is the identity.
std::vector<uint16_t> ciGaussianWeights(double sigma);
std::vector<uint16_t> ciBoxWeights(double radius);

// A separable convolution with the same kernel along x and y (either may be empty: no blur that way).
CIImage ciSeparableConvolution(const CIImage &input, std::vector<uint16_t> horizontal,
                               std::vector<uint16_t> vertical);
// Any sparse kernel of whole-pixel taps whose weights sum to 65536.
CIImage ciSparseConvolution(const CIImage &input, std::vector<CIConvolutionTap> taps);

// A line of count bilinear samples from p + offset(p, 0) to p + offset(p, count − 1), averaged; for
// kernels whose taps depend on the place (zoom). Edges repeat.
template <typename Offset> class CILineSampleProvider final : public CIImageProvider {
public:
    CILineSampleProvider(CIImage input, Offset offset, int count, double reach)
        : mInput(std::move(input)), mOffset(std::move(offset)), mCount(std::max(1, count)), mReach(reach)
    {
    }

    QImage render(const QRect &region) const override
    {
        return ciRenderWithin(region, mInput.extent(), [&](const QRect &valid) {
            QImage out = ciOutputImage(valid.size(), true);
            if (out.isNull())
                return out;
            const int grow = int(std::ceil(mReach)) + 1;
            QRect source = valid.adjusted(-grow, -grow, grow, grow);
            if (!mInput.isInfinite())
                source = source.intersected(ciIntegralRect(mInput.extent()));
            const CIPixelBlock block = mInput.pixelBlock(source);
            const QRect inside = block.region();
            const double left = inside.x() + 0.5, right = inside.x() + inside.width() - 0.5;
            const double bottom = inside.y() + 0.5, top = inside.y() + inside.height() - 0.5;
            uchar *bits = out.bits();
            const qsizetype stride = out.bytesPerLine();
            ciParallelRows(valid.height(), valid.width() * mCount, [&](int first, int end) {
                for (int row = first; row < end; ++row) {
                    auto *line = reinterpret_cast<QRgb *>(bits + row * stride);
                    const double y = valid.y() + valid.height() - 1 - row + 0.5;
                    for (int x = 0; x < valid.width(); ++x) {
                        const QPointF p(valid.x() + x + 0.5, y);
                        uint sum[4] = {0, 0, 0, 0};
                        for (int k = 0; k < mCount; ++k) {
                            const QPointF s = p + mOffset(p, k);
                            const QRgb c = block.sampleBilinear(std::clamp(s.x(), left, right),
                                                                std::clamp(s.y(), bottom, top));
                            sum[0] += qRed(c);
                            sum[1] += qGreen(c);
                            sum[2] += qBlue(c);
                            sum[3] += qAlpha(c);
                        }
                        const uint half = uint(mCount) / 2;
                        line[x] =
                            qRgba(int((sum[0] + half) / uint(mCount)), int((sum[1] + half) / uint(mCount)),
                                  int((sum[2] + half) / uint(mCount)), int((sum[3] + half) / uint(mCount)));
                    }
                }
            });
            return out;
        });
    }

private:
    CIImage mInput;
    Offset mOffset;
    int mCount;
    double mReach;
};

template <typename Offset>
CIImage ciLineSampleKernel(const CIImage &input, Offset offset, int count, double reach)
{
    if (input.isNull())
        return {};
    return CIImage::imageWithProvider(
        std::make_shared<CILineSampleProvider<Offset>>(input, std::move(offset), count, reach),
        input.extent());
}

// --- neighbourhoods -----------------------------------------------------------------------------------

// f(const CIPixel n[9]) → QRgb over each pixel's 3 × 3 neighbourhood (row by row, top row first), edges
// repeated.
template <typename F> class CINeighbourhoodProvider final : public CIImageProvider {
public:
    CINeighbourhoodProvider(CIImage input, F f) : mInput(std::move(input)), mF(std::move(f)) {}

    QImage render(const QRect &region) const override
    {
        return ciRenderWithin(region, mInput.extent(), [&](const QRect &valid) {
            QRect source = valid.adjusted(-1, -1, 1, 1);
            if (!mInput.isInfinite())
                source = source.intersected(ciIntegralRect(mInput.extent()));
            const QImage in = mInput.render(source);
            QImage out = ciOutputImage(valid.size(), true);
            if (in.isNull() || out.isNull())
                return QImage();
            const int dx = valid.x() - source.x();
            const int dy = (source.y() + source.height()) - (valid.y() + valid.height());
            uchar *bits = out.bits();
            const qsizetype stride = out.bytesPerLine();
            ciParallelRows(valid.height(), valid.width() * 9, [&](int first, int end) {
                std::vector<CIPixel> rows[3];
                for (auto &r : rows)
                    r.resize(size_t(in.width()));
                for (int row = first; row < end; ++row) {
                    for (int k = 0; k < 3; ++k) {
                        const int y = std::clamp(row + dy + k - 1, 0, in.height() - 1);
                        const auto *src = reinterpret_cast<const QRgb *>(in.constScanLine(y));
                        for (int x = 0; x < in.width(); ++x)
                            rows[k][size_t(x)] = ciUnpremultiply(src[x]);
                    }
                    auto *line = reinterpret_cast<QRgb *>(bits + row * stride);
                    CIPixel n[9];
                    for (int x = 0; x < valid.width(); ++x) {
                        for (int k = 0; k < 3; ++k)
                            for (int i = 0; i < 3; ++i)
                                n[k * 3 + i] = rows[k][size_t(std::clamp(x + dx + i - 1, 0, in.width() - 1))];
                        line[x] = mF(n);
                    }
                }
            });
            return out;
        });
    }

private:
    CIImage mInput;
    F mF;
};

template <typename F> CIImage ciNeighbourhoodKernel(const CIImage &input, F f)
{
    if (input.isNull())
        return {};
    return CIImage::imageWithProvider(std::make_shared<CINeighbourhoodProvider<F>>(input, std::move(f)),
                                      input.extent());
}

// --- cells --------------------------------------------------------------------------------------------

// cellOf(QPointF p) → the centre of the cell p falls in, or a non-finite point for no cell; colour(centre,
// p) paints the pixel from the input's colour sampled at the centre (transparent outside the input).
template <typename CellOf, typename Paint> class CICellProvider final : public CIImageProvider {
public:
    CICellProvider(CIImage input, CellOf cellOf, Paint paint, double reach)
        : mInput(std::move(input)), mCellOf(std::move(cellOf)), mPaint(std::move(paint)), mReach(reach)
    {
    }

    QImage render(const QRect &region) const override
    {
        return ciRenderWithin(region, mInput.extent(), [&](const QRect &valid) {
            QImage out = ciOutputImage(valid.size(), true);
            if (out.isNull())
                return out;
            const int grow = int(std::ceil(mReach)) + 2;
            QRect source = valid.adjusted(-grow, -grow, grow, grow);
            if (!mInput.isInfinite())
                source = source.intersected(ciIntegralRect(mInput.extent()));
            const CIPixelBlock block = mInput.pixelBlock(source);
            uchar *bits = out.bits();
            const qsizetype stride = out.bytesPerLine();
            ciParallelRows(valid.height(), valid.width(), [&](int first, int end) {
                for (int row = first; row < end; ++row) {
                    auto *line = reinterpret_cast<QRgb *>(bits + row * stride);
                    const double y = valid.y() + valid.height() - 1 - row + 0.5;
                    QPointF lastCentre(std::nan(""), 0);
                    QRgb lastColour = 0;
                    for (int x = 0; x < valid.width(); ++x) {
                        const QPointF p(valid.x() + x + 0.5, y);
                        const QPointF centre = mCellOf(p);
                        if (!std::isfinite(centre.x())) {
                            line[x] = mPaint(QRgb(0), centre, p);
                            continue;
                        }
                        if (centre != lastCentre) {
                            lastCentre = centre;
                            lastColour = block.sampleBilinear(centre.x(), centre.y());
                        }
                        line[x] = mPaint(lastColour, centre, p);
                    }
                }
            });
            return out;
        });
    }

private:
    CIImage mInput;
    CellOf mCellOf;
    Paint mPaint;
    double mReach;
};

template <typename CellOf, typename Paint>
CIImage ciCellKernel(const CIImage &input, CellOf cellOf, Paint paint, double reach)
{
    if (input.isNull())
        return {};
    return CIImage::imageWithProvider(
        std::make_shared<CICellProvider<CellOf, Paint>>(input, std::move(cellOf), std::move(paint), reach),
        input.extent());
}

// A pseudo-random number in [0, 1) fixed by a cell's indices, so that cells keep their place in every
// block rendered.
inline double ciCellRandom(qint64 i, qint64 j, uint salt)
{
    uint64_t h =
        uint64_t(i) * 0x9E3779B97F4A7C15ull ^ (uint64_t(j) + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull;
    h ^= salt * 0x94D049BB133111EBull;
    h ^= h >> 31;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return double(h & 0xffffffffull) / 4294967296.0;
}

} // namespace platform
