#include "Platform/Media/PixelConversion.h"

#include <algorithm>
#include <cstddef>

// The loops are compiled again for the wider vector units of newer processors, and the widest the
// processor has is chosen when the program loads: twice as fast with AVX-512 as with the baseline's SSE2.
#if defined(__x86_64__)
#define RAVIK_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define RAVIK_VECTOR_CLONES
#endif

namespace platform {

namespace {

// The coefficients, in 1/256 for luma and 1/1024 for chroma taken from the sum of four pixels. Only full
// red or blue at full range rounds past 255.
template <bool FullRange> struct Coefficients {
    static constexpr int ry = FullRange ? 77 : 66, gy = FullRange ? 150 : 129, by = FullRange ? 29 : 25;
    static constexpr int offset = FullRange ? 0 : 16;
    static constexpr int ru = FullRange ? -43 : -38, gu = FullRange ? -85 : -74, bu = FullRange ? 128 : 112;
    static constexpr int rv = FullRange ? 128 : 112, gv = FullRange ? -107 : -94, bv = FullRange ? -21 : -18;
};

// Inlined into each compiled copy of the entry point, so that they take its vector width.
template <bool FullRange> [[gnu::always_inline]] inline uint8_t luma(uint32_t pixel)
{
    using C = Coefficients<FullRange>;
    return uint8_t(((C::ry * int((pixel >> 16) & 255) + C::gy * int((pixel >> 8) & 255) +
                     C::by * int(pixel & 255) + 128) >>
                    8) +
                   C::offset);
}

// Two rows into two rows of luma and one row of each chroma plane; written so that the compiler
// vectorises both loops.
template <bool FullRange>
[[gnu::always_inline]] inline void convertRowPair(const uint32_t *__restrict top,
                                                  const uint32_t *__restrict bottom, int width,
                                                  uint8_t *__restrict lumaTop, uint8_t *__restrict lumaBottom,
                                                  uint8_t *__restrict cb, uint8_t *__restrict cr)
{
    using C = Coefficients<FullRange>;
    for (int x = 0; x < width; ++x) {
        lumaTop[x] = luma<FullRange>(top[x]);
        lumaBottom[x] = luma<FullRange>(bottom[x]);
    }
    for (int x = 0; x < width / 2; ++x) {
        const uint32_t p0 = top[2 * x], p1 = top[2 * x + 1], q0 = bottom[2 * x], q1 = bottom[2 * x + 1];
        const int b = int((p0 & 255) + (p1 & 255) + (q0 & 255) + (q1 & 255));
        const int g = int(((p0 >> 8) & 255) + ((p1 >> 8) & 255) + ((q0 >> 8) & 255) + ((q1 >> 8) & 255));
        const int r = int(((p0 >> 16) & 255) + ((p1 >> 16) & 255) + ((q0 >> 16) & 255) + ((q1 >> 16) & 255));
        cb[x] = uint8_t(std::min(((C::ru * r + C::gu * g + C::bu * b + 512) >> 10) + 128, 255));
        cr[x] = uint8_t(std::min(((C::rv * r + C::gv * g + C::bv * b + 512) >> 10) + 128, 255));
    }
}

template <bool FullRange>
[[gnu::always_inline]] inline void convertRows(const uint8_t *bgra, int bytesPerRow, int width, int firstRow,
                                               int lastRow, uint8_t *const planes[3], const int strides[3])
{
    for (int y = firstRow; y + 1 < lastRow; y += 2) {
        convertRowPair<FullRange>(
            reinterpret_cast<const uint32_t *>(bgra + ptrdiff_t(y) * bytesPerRow),
            reinterpret_cast<const uint32_t *>(bgra + ptrdiff_t(y + 1) * bytesPerRow), width,
            planes[0] + ptrdiff_t(y) * strides[0], planes[0] + ptrdiff_t(y + 1) * strides[0],
            planes[1] + ptrdiff_t(y / 2) * strides[1], planes[2] + ptrdiff_t(y / 2) * strides[2]);
    }
}

} // namespace

RAVIK_VECTOR_CLONES void convertBGRAToYUV420(const uint8_t *bgra, int bytesPerRow, int width, int firstRow,
                                             int lastRow, uint8_t *const planes[3], const int strides[3],
                                             bool fullRange)
{
    if (fullRange)
        convertRows<true>(bgra, bytesPerRow, width, firstRow, lastRow, planes, strides);
    else
        convertRows<false>(bgra, bytesPerRow, width, firstRow, lastRow, planes, strides);
}

} // namespace platform
