#include "Platform/Imaging/ImageOrientation.h"

namespace platform {

QImage imageWithOrientationApplied(const QImage &image, int orientation)
{
    if (orientation < 2 || orientation > 8 || image.isNull())
        return image;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = source.width();
    const int h = source.height();
    const bool swaps = orientation >= 5;
    QImage result(swaps ? h : w, swaps ? w : h, QImage::Format_ARGB32_Premultiplied);
    result.setDotsPerMeterX(swaps ? source.dotsPerMeterY() : source.dotsPerMeterX());
    result.setDotsPerMeterY(swaps ? source.dotsPerMeterX() : source.dotsPerMeterY());
    // Where the stored pixel (x, y), counted from the top left, is seen.
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            int dx = x, dy = y;
            switch (orientation) {
            case 2:
                dx = w - 1 - x;
                break;
            case 3:
                dx = w - 1 - x;
                dy = h - 1 - y;
                break;
            case 4:
                dy = h - 1 - y;
                break;
            case 5:
                dx = y;
                dy = x;
                break;
            case 6:
                dx = h - 1 - y;
                dy = x;
                break;
            case 7:
                dx = h - 1 - y;
                dy = w - 1 - x;
                break;
            case 8:
                dx = y;
                dy = w - 1 - x;
                break;
            default:
                break;
            }
            reinterpret_cast<QRgb *>(result.scanLine(dy))[dx] = row[x];
        }
    }
    return result;
}

} // namespace platform
