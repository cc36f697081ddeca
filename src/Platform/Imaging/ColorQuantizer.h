#pragma once

#include <QImage>
#include <QList>
#include <vector>

namespace platform {

// A picture reduced to a palette, as palette-based formats store it.
struct IndexedImage {
    int width = 0;
    int height = 0;
    QList<QRgb> palette;        // opaque colours, at most the number asked for
    std::vector<uchar> indices; // one palette index per pixel, rows from the top
    int transparentIndex = -1;  // the index of the transparent entry, -1 when every pixel is opaque
};

// Reduces the picture to at most maxColors palette entries (2 to 256). Pictures with no more colours than
// that keep them exactly; others are reduced by median cut. Pixels less than half opaque become the
// transparent entry, which counts towards maxColors.
IndexedImage quantizeImage(const QImage &image, int maxColors = 256);

} // namespace platform
