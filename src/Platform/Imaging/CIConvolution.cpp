#include "Platform/Imaging/CIKernels.h"

#include <QLoggingCategory>
#include <array>
#include <immintrin.h>

Q_LOGGING_CATEGORY(lcCIConvolution, "ravik.platform.ciconvolution")

namespace platform {

namespace {

// Channel values travel as 8.8 fixed point in 16 bits. Each tap adds (value × weight) >> 16, sixteen
// lanes at a time with AVX2 (eight with the SSE2 every x86-64 has); the truncation of every tap is paid
// back by a bias of half a unit per tap, held below what could overflow. The variant is chosen once, from
// what the processor reports.
constexpr int kRun = 512;

uint16_t biasFor(int count)
{
    return uint16_t(std::min(count / 2, 255));
}

// The lanes from start to n that do not fill a whole vector run.
void accumulateTail(const uint16_t *const *taps, const uint16_t *weights, int count, uint16_t *out, int start,
                    int n)
{
    for (; start < n; ++start) {
        uint32_t acc = biasFor(count);
        for (int t = 0; t < count; ++t)
            acc += (uint32_t(taps[t][start]) * weights[t]) >> 16;
        out[start] = uint16_t(acc);
    }
}

__attribute__((target("avx2"))) void accumulateTapsAvx2(const uint16_t *const *taps, const uint16_t *weights,
                                                        int count, uint16_t *out, int n)
{
    const __m256i bias = _mm256_set1_epi16(short(biasFor(count)));
    int start = 0;
    for (; start + 64 <= n; start += 64) {
        __m256i a0 = bias, a1 = bias, a2 = bias, a3 = bias;
        for (int t = 0; t < count; ++t) {
            const auto *src = reinterpret_cast<const __m256i *>(taps[t] + start);
            const __m256i w = _mm256_set1_epi16(short(weights[t]));
            a0 = _mm256_add_epi16(a0, _mm256_mulhi_epu16(_mm256_loadu_si256(src), w));
            a1 = _mm256_add_epi16(a1, _mm256_mulhi_epu16(_mm256_loadu_si256(src + 1), w));
            a2 = _mm256_add_epi16(a2, _mm256_mulhi_epu16(_mm256_loadu_si256(src + 2), w));
            a3 = _mm256_add_epi16(a3, _mm256_mulhi_epu16(_mm256_loadu_si256(src + 3), w));
        }
        auto *dst = reinterpret_cast<__m256i *>(out + start);
        _mm256_storeu_si256(dst, a0);
        _mm256_storeu_si256(dst + 1, a1);
        _mm256_storeu_si256(dst + 2, a2);
        _mm256_storeu_si256(dst + 3, a3);
    }
    accumulateTail(taps, weights, count, out, start, n);
}

void accumulateTapsSse2(const uint16_t *const *taps, const uint16_t *weights, int count, uint16_t *out, int n)
{
    const __m128i bias = _mm_set1_epi16(short(biasFor(count)));
    int start = 0;
    for (; start + 32 <= n; start += 32) {
        __m128i a0 = bias, a1 = bias, a2 = bias, a3 = bias;
        for (int t = 0; t < count; ++t) {
            const auto *src = reinterpret_cast<const __m128i *>(taps[t] + start);
            const __m128i w = _mm_set1_epi16(short(weights[t]));
            a0 = _mm_add_epi16(a0, _mm_mulhi_epu16(_mm_loadu_si128(src), w));
            a1 = _mm_add_epi16(a1, _mm_mulhi_epu16(_mm_loadu_si128(src + 1), w));
            a2 = _mm_add_epi16(a2, _mm_mulhi_epu16(_mm_loadu_si128(src + 2), w));
            a3 = _mm_add_epi16(a3, _mm_mulhi_epu16(_mm_loadu_si128(src + 3), w));
        }
        auto *dst = reinterpret_cast<__m128i *>(out + start);
        _mm_storeu_si128(dst, a0);
        _mm_storeu_si128(dst + 1, a1);
        _mm_storeu_si128(dst + 2, a2);
        _mm_storeu_si128(dst + 3, a3);
    }
    accumulateTail(taps, weights, count, out, start, n);
}

// A symmetric kernel of count = 2 × half + 1 taps: each pair of taps mirrored about the middle is averaged
// first and weighed once at twice its weight, which halves the multiplications; pairs holds those doubled
// weights, the middle tap's own weight first.
__attribute__((target("avx2"))) void accumulatePairsAvx2(const uint16_t *const *taps, const uint16_t *pairs,
                                                         int count, uint16_t *out, int n)
{
    const int half = count / 2;
    const __m256i bias = _mm256_set1_epi16(short(biasFor(half + 1)));
    int start = 0;
    for (; start + 64 <= n; start += 64) {
        __m256i acc[4];
        const auto *middle = reinterpret_cast<const __m256i *>(taps[half] + start);
        const __m256i w0 = _mm256_set1_epi16(short(pairs[0]));
        for (int k = 0; k < 4; ++k)
            acc[k] = _mm256_add_epi16(bias, _mm256_mulhi_epu16(_mm256_loadu_si256(middle + k), w0));
        for (int i = 1; i <= half; ++i) {
            const auto *low = reinterpret_cast<const __m256i *>(taps[half - i] + start);
            const auto *high = reinterpret_cast<const __m256i *>(taps[half + i] + start);
            const __m256i w = _mm256_set1_epi16(short(pairs[i]));
            for (int k = 0; k < 4; ++k) {
                const __m256i mean =
                    _mm256_avg_epu16(_mm256_loadu_si256(low + k), _mm256_loadu_si256(high + k));
                acc[k] = _mm256_add_epi16(acc[k], _mm256_mulhi_epu16(mean, w));
            }
        }
        auto *dst = reinterpret_cast<__m256i *>(out + start);
        for (int k = 0; k < 4; ++k)
            _mm256_storeu_si256(dst + k, acc[k]);
    }
    for (; start < n; ++start) {
        uint32_t acc = biasFor(half + 1) + ((uint32_t(taps[half][start]) * pairs[0]) >> 16);
        for (int i = 1; i <= half; ++i)
            acc += (((uint32_t(taps[half - i][start]) + taps[half + i][start] + 1) >> 1) * pairs[i]) >> 16;
        out[start] = uint16_t(acc);
    }
}

using AccumulateTaps = void (*)(const uint16_t *const *, const uint16_t *, int, uint16_t *, int);

void accumulateRuns(AccumulateTaps variant, const uint16_t *const *taps, const uint16_t *weights, int count,
                    uint16_t *out, int n);

// Runs of kRun lanes, so that a tap's loads of a run stay in the first-level cache across the taps.
void accumulateTaps(const uint16_t *const *taps, const uint16_t *weights, int count, uint16_t *out, int n)
{
    static const AccumulateTaps variant =
        __builtin_cpu_supports("avx2") ? accumulateTapsAvx2 : accumulateTapsSse2;
    accumulateRuns(variant, taps, weights, count, out, n);
}

// The doubled weights of a symmetric kernel for the paired form, or none when one would not fit.
std::vector<uint16_t> pairedWeights(const std::vector<uint16_t> &weights)
{
    const size_t half = weights.size() / 2;
    if (weights.size() % 2 == 0)
        return {};
    std::vector<uint16_t> pairs{weights[half]};
    for (size_t i = 1; i <= half; ++i) {
        if (weights[half - i] != weights[half + i] || weights[half + i] > 32767)
            return {};
        pairs.push_back(uint16_t(2 * weights[half + i]));
    }
    return pairs;
}

// A symmetric kernel: the paired form where the processor has AVX2 and the weights allow it.
void accumulateSymmetric(const uint16_t *const *taps, const std::vector<uint16_t> &weights,
                         const std::vector<uint16_t> &pairs, uint16_t *out, int n)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && !pairs.empty())
        accumulateRuns(accumulatePairsAvx2, taps, pairs.data(), int(weights.size()), out, n);
    else
        accumulateTaps(taps, weights.data(), int(weights.size()), out, n);
}

void accumulateRuns(AccumulateTaps variant, const uint16_t *const *taps, const uint16_t *weights, int count,
                    uint16_t *out, int n)
{
    std::vector<const uint16_t *> moved(static_cast<size_t>(count));
    for (int start = 0; start < n; start += kRun) {
        for (int t = 0; t < count; ++t)
            moved[size_t(t)] = taps[t] + start;
        variant(moved.data(), weights, count, out + start, std::min(kRun, n - start));
    }
}

// 8-bit channels to 8.8 fixed point, the first and last pixel repeated pad times on each side.
__attribute__((target_clones("avx2", "default"))) void widenRow(const uchar *src, int pixels, int padLeft,
                                                                int padRight, uint16_t *out)
{
    for (int p = 0; p < padLeft; ++p)
        for (int c = 0; c < 4; ++c)
            out[p * 4 + c] = uint16_t(src[c] << 8);
    uint16_t *middle = out + padLeft * 4;
    for (int i = 0; i < pixels * 4; ++i)
        middle[i] = uint16_t(src[i] << 8);
    const uchar *last = src + (pixels - 1) * 4;
    uint16_t *right = middle + pixels * 4;
    for (int p = 0; p < padRight; ++p)
        for (int c = 0; c < 4; ++c)
            right[p * 4 + c] = uint16_t(last[c] << 8);
}

// 8.8 fixed point back to premultiplied 8-bit pixels; no colour channel above its alpha.
__attribute__((target_clones("avx2", "default"))) void narrowRow(const uint16_t *src, int pixels, QRgb *out)
{
    for (int x = 0; x < pixels; ++x) {
        const uint16_t *p = src + x * 4;
        const uint b = std::min(255u, (uint(p[0]) + 128) >> 8);
        const uint g = std::min(255u, (uint(p[1]) + 128) >> 8);
        const uint r = std::min(255u, (uint(p[2]) + 128) >> 8);
        const uint a = std::min(255u, (uint(p[3]) + 128) >> 8);
        out[x] = (a << 24) | (std::min(r, a) << 16) | (std::min(g, a) << 8) | std::min(b, a);
    }
}

// The pixels of a block: the input's own bitmap when it is one that covers the block, else a render.
struct SourceRows {
    QImage image;                   // keeps the pixels alive
    const uchar *topLeft = nullptr; // the block's highest row, its first pixel
    qsizetype stride = 0;

    SourceRows(const CIImage &input, const QRect &block)
    {
        QPoint origin;
        const QImage *bitmap = input.provider() ? input.provider()->bitmap(&origin) : nullptr;
        if (bitmap && QRect(origin, bitmap->size()).contains(block)) {
            image = *bitmap;
            stride = image.bytesPerLine();
            const int row = origin.y() + image.height() - (block.y() + block.height());
            topLeft = image.constBits() + row * stride + (block.x() - origin.x()) * 4;
            return;
        }
        image = input.render(block);
        if (image.isNull())
            return;
        stride = image.bytesPerLine();
        topLeft = image.constBits();
    }
};

// The block of input pixels a kernel of the given reach needs for valid: grown, and held to the input.
QRect sourceBlock(const CIImage &input, const QRect &valid, int left, int right, int down, int up)
{
    QRect source = valid.adjusted(-left, -down, right, up);
    if (!input.isInfinite())
        source = source.intersected(ciIntegralRect(input.extent()));
    return source;
}

class SeparableProvider final : public CIImageProvider {
public:
    SeparableProvider(CIImage input, std::vector<uint16_t> horizontal, std::vector<uint16_t> vertical)
        : mInput(std::move(input)), mHorizontal(std::move(horizontal)), mVertical(std::move(vertical)),
          mHorizontalPairs(pairedWeights(mHorizontal)), mVerticalPairs(pairedWeights(mVertical))
    {
    }

    QImage render(const QRect &region) const override
    {
        return ciRenderWithin(region, mInput.extent(),
                              [&](const QRect &valid) { return renderValid(valid); });
    }

private:
    QImage renderValid(const QRect &valid) const
    {
        const int rx = int(mHorizontal.size()) / 2;
        const int ry = int(mVertical.size()) / 2;
        const QRect source = sourceBlock(mInput, valid, rx, rx, ry, ry);
        const SourceRows rows(mInput, source);
        QImage out = ciOutputImage(valid.size(), true);
        if (!rows.topLeft || out.isNull() || source.isEmpty())
            return {};
        const int width = valid.width();
        const int offsetX = valid.x() - source.x();
        // Rows of the source block the vertical pass reads, top-down: valid's rows grown by ry, held to
        // the block; rows beyond the block repeat its edge rows.
        const int validTop = (source.y() + source.height()) - (valid.y() + valid.height());
        const int firstRow = std::max(0, validTop - ry);
        const int endRow = std::min(source.height(), validTop + valid.height() + ry);
        const int midRows = endRow - firstRow;
        const size_t rowElements = size_t(width) * 4;
        // Every element is written by the horizontal pass, so the buffer needs no clearing.
        std::unique_ptr<uint16_t[]> middleBuffer(new (std::nothrow) uint16_t[rowElements * size_t(midRows)]);
        if (!middleBuffer) {
            qCWarning(lcCIConvolution) << "no memory to blur" << valid;
            return {};
        }
        uint16_t *const middle = middleBuffer.get();

        // Horizontal pass: each needed row, widened with its edge pixels repeated, into 8.8 fixed point.
        const int padLeft = std::max(0, rx - offsetX);
        const int padRight = std::max(0, offsetX + width + rx - source.width());
        ciParallelRows(midRows, qint64(width) * qint64(mHorizontal.size()), [&](int first, int end) {
            std::vector<uint16_t> wide(size_t(width + 2 * rx) * 4);
            std::vector<const uint16_t *> taps(mHorizontal.size());
            const int srcStart = offsetX - rx + padLeft; // first source pixel read
            const int srcPixels = width + 2 * rx - padLeft - padRight;
            for (int r = first; r < end; ++r) {
                const uchar *line = rows.topLeft + qsizetype(firstRow + r) * rows.stride + srcStart * 4;
                uint16_t *dst = middle + size_t(r) * rowElements;
                if (mHorizontal.empty()) {
                    widenRow(line, width, 0, 0, dst);
                    continue;
                }
                widenRow(line, srcPixels, padLeft, padRight, wide.data());
                for (size_t t = 0; t < taps.size(); ++t)
                    taps[t] = wide.data() + t * 4;
                accumulateSymmetric(taps.data(), mHorizontal, mHorizontalPairs, dst, int(rowElements));
            }
        });

        // Vertical pass, in strips narrow enough that the rows a strip reads stay in the cache.
        constexpr int kStrip = 1024;
        uchar *bits = out.bits();
        const qsizetype stride = out.bytesPerLine();
        ciParallelRows(valid.height(), qint64(width) * qint64(std::max<size_t>(1, mVertical.size())),
                       [&](int first, int end) {
                           std::vector<const uint16_t *> taps(std::max<size_t>(1, mVertical.size()));
                           std::vector<uint16_t> line(rowElements);
                           for (int y = first; y < end; ++y) {
                               const int centre = validTop + y - firstRow;
                               if (mVertical.empty()) {
                                   narrowRow(middle + size_t(centre) * rowElements, width,
                                             reinterpret_cast<QRgb *>(bits + y * stride));
                                   continue;
                               }
                               for (int s = 0; s < int(rowElements); s += kStrip) {
                                   const int n = std::min(kStrip, int(rowElements) - s);
                                   for (size_t t = 0; t < mVertical.size(); ++t) {
                                       const int r = std::clamp(centre + int(t) - ry, 0, midRows - 1);
                                       taps[t] = middle + size_t(r) * rowElements + size_t(s);
                                   }
                                   accumulateSymmetric(taps.data(), mVertical, mVerticalPairs,
                                                       line.data() + s, n);
                               }
                               narrowRow(line.data(), width, reinterpret_cast<QRgb *>(bits + y * stride));
                           }
                       });
        return out;
    }

    CIImage mInput;
    std::vector<uint16_t> mHorizontal;
    std::vector<uint16_t> mVertical;
    std::vector<uint16_t> mHorizontalPairs;
    std::vector<uint16_t> mVerticalPairs;
};

class SparseProvider final : public CIImageProvider {
public:
    SparseProvider(CIImage input, std::vector<CIConvolutionTap> taps)
        : mInput(std::move(input)), mTaps(std::move(taps))
    {
        for (const CIConvolutionTap &tap : mTaps) {
            mLeft = std::max(mLeft, -tap.dx);
            mRight = std::max(mRight, tap.dx);
            mDown = std::max(mDown, -tap.dy);
            mUp = std::max(mUp, tap.dy);
            mWeights.push_back(tap.weight);
        }
    }

    QImage render(const QRect &region) const override
    {
        return ciRenderWithin(region, mInput.extent(),
                              [&](const QRect &valid) { return renderValid(valid); });
    }

private:
    QImage renderValid(const QRect &valid) const
    {
        const QRect source = sourceBlock(mInput, valid, mLeft, mRight, mDown, mUp);
        const SourceRows rows(mInput, source);
        QImage out = ciOutputImage(valid.size(), true);
        if (!rows.topLeft || out.isNull() || source.isEmpty())
            return {};
        // The source widened once into a padded 8.8 block, edges repeated, so that every tap is a plain
        // offset into it.
        const int width = valid.width();
        const int paddedWidth = width + mLeft + mRight;
        const int paddedHeight = valid.height() + mDown + mUp;
        const int offsetX = valid.x() - source.x();
        const int validTop = (source.y() + source.height()) - (valid.y() + valid.height());
        const int padLeft = std::max(0, mLeft - offsetX);
        const int padRight = std::max(0, offsetX + width + mRight - source.width());
        const size_t paddedElements = size_t(paddedWidth) * 4;
        std::unique_ptr<uint16_t[]> padded(new (std::nothrow)
                                               uint16_t[paddedElements * size_t(paddedHeight)]);
        if (!padded) {
            qCWarning(lcCIConvolution) << "no memory to convolve" << valid;
            return {};
        }
        ciParallelRows(paddedHeight, paddedWidth, [&](int first, int end) {
            for (int r = first; r < end; ++r) {
                // Padded row r is the source row validTop − up + r, top-down, held to the block.
                const int sourceRow = std::clamp(validTop - mUp + r, 0, source.height() - 1);
                const uchar *line =
                    rows.topLeft + qsizetype(sourceRow) * rows.stride + (offsetX - mLeft + padLeft) * 4;
                widenRow(line, paddedWidth - padLeft - padRight, padLeft, padRight,
                         padded.get() + size_t(r) * paddedElements);
            }
        });
        uchar *bits = out.bits();
        const qsizetype stride = out.bytesPerLine();
        ciParallelRows(valid.height(), qint64(width) * qint64(mTaps.size()), [&](int first, int end) {
            std::vector<const uint16_t *> taps(mTaps.size());
            std::vector<uint16_t> line(size_t(width) * 4);
            for (int y = first; y < end; ++y) {
                for (size_t t = 0; t < mTaps.size(); ++t) {
                    // y up: a tap above the pixel lies on an earlier row of the top-down block.
                    const int row = y + mUp - mTaps[t].dy;
                    taps[t] = padded.get() + size_t(row) * paddedElements + size_t(mLeft + mTaps[t].dx) * 4;
                }
                accumulateTaps(taps.data(), mWeights.data(), int(taps.size()), line.data(), width * 4);
                narrowRow(line.data(), width, reinterpret_cast<QRgb *>(bits + y * stride));
            }
        });
        return out;
    }

    CIImage mInput;
    std::vector<CIConvolutionTap> mTaps;
    std::vector<uint16_t> mWeights;
    int mLeft = 0, mRight = 0, mDown = 0, mUp = 0;
};

// Real weights scaled to 65536 in all, rounded, with what rounding lost or gained put on the middle tap.
std::vector<uint16_t> quantized(const std::vector<double> &weights)
{
    double total = 0;
    for (double w : weights)
        total += w;
    std::vector<uint16_t> out(weights.size());
    qint64 sum = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        out[i] = uint16_t(std::min(65535.0, std::round(weights[i] / total * 65536.0)));
        sum += out[i];
    }
    const size_t middle = weights.size() / 2;
    const qint64 fixed = qint64(out[middle]) + (65536 - sum);
    if (fixed < 0 || fixed > 65535)
        return {};
    out[middle] = uint16_t(fixed);
    return out;
}

} // namespace

std::vector<uint16_t> ciGaussianWeights(double sigma)
{
    // Below a third of a pixel the neighbours' weights round to nothing.
    if (!std::isfinite(sigma) || sigma < 0.34)
        return {};
    const int radius = std::min(int(std::ceil(3.0 * sigma)), 2000);
    std::vector<double> weights(size_t(2 * radius + 1));
    for (int i = -radius; i <= radius; ++i)
        weights[size_t(i + radius)] = std::exp(-double(i) * i / (2.0 * sigma * sigma));
    return quantized(weights);
}

std::vector<uint16_t> ciBoxWeights(double radius)
{
    if (!std::isfinite(radius) || radius < 0.5)
        return {};
    const int r = std::min(int(std::lround(radius)), 2000);
    return quantized(std::vector<double>(size_t(2 * r + 1), 1.0));
}

CIImage ciSeparableConvolution(const CIImage &input, std::vector<uint16_t> horizontal,
                               std::vector<uint16_t> vertical)
{
    if (input.isNull())
        return {};
    if (horizontal.empty() && vertical.empty())
        return input;
    return CIImage::imageWithProvider(
        std::make_shared<SeparableProvider>(input, std::move(horizontal), std::move(vertical)),
        input.extent());
}

CIImage ciSparseConvolution(const CIImage &input, std::vector<CIConvolutionTap> taps)
{
    if (input.isNull())
        return {};
    if (taps.empty() || (taps.size() == 1 && taps[0].dx == 0 && taps[0].dy == 0))
        return input;
    return CIImage::imageWithProvider(std::make_shared<SparseProvider>(input, std::move(taps)),
                                      input.extent());
}

} // namespace platform
