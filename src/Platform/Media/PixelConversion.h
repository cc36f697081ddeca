#pragma once

#include <cstdint>

namespace platform {

// Rows [firstRow, lastRow) (an even range) of a picture of 32-bit BGRA pixels into 4:2:0 planes (luma,
// then the two chroma planes, each chroma sample the average of a 2 x 2 block): BT.601, studio range,
// or full range as Motion JPEG wants it. The width is even; alpha is ignored. Compiled for speed on its
// own: a recording converts every pixel of every frame.
void convertBGRAToYUV420(const uint8_t *bgra, int bytesPerRow, int width, int firstRow, int lastRow,
                         uint8_t *const planes[3], const int strides[3], bool fullRange);

} // namespace platform
