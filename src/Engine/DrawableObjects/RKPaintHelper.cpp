#include "Engine/DrawableObjects/RKPaintHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int paddedRowBytes(int width)
{
    return (width + 15) / 16 * 16;
}

} // namespace

RKPaintHelper::RKPaintHelper(const QImage &picture, QPoint start, double tolerance)
    : mImage(picture.format() == QImage::Format_ARGB32_Premultiplied
                 ? picture
                 : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)),
      mWidth(mImage.width()), mHeight(mImage.height()), mPickedPoint(start)
{
    mBits = mImage.constBits();
    mBytesPerLine = size_t(mImage.bytesPerLine());
    mVisited.assign(size_t(mWidth) * size_t(mHeight), kUntested);
    if (start.x() >= 0 && start.x() < mWidth && start.y() >= 0 && start.y() < mHeight)
        mPickedPixel = pixel(start.x(), start.y());
    // Eight bits a sample; samples are whole numbers, so the limit is too.
    mTolerance = 255.0 * tolerance;
    mLimit = int(std::floor(mTolerance));
}

RKPaintMask RKPaintHelper::mask()
{
    searchLineAtPoint(mPickedPoint.x(), mPickedPoint.y());
    while (!mStack.empty()) {
        const Segment segment = mStack.back();
        mStack.pop_back();
        processSegment(segment);
    }
    RKPaintMask mask;
    mask.width = mWidth;
    mask.height = mHeight;
    mask.rowBytes = paddedRowBytes(mWidth);
    mask.bytes.assign(size_t(mask.rowBytes) * size_t(mHeight), 255);
    for (int y = 0; y < mHeight; ++y) {
        const uint8_t *state = mVisited.data() + size_t(y) * size_t(mWidth);
        uint8_t *row = mask.bytes.data() + size_t(y) * size_t(mask.rowBytes);
        std::transform(state, state + mWidth, row,
                       [](uint8_t tested) { return tested == kFilled ? uint8_t(0) : uint8_t(255); });
    }
    return mask;
}

bool RKPaintHelper::pixelEquality(QPoint point) const
{
    return pixel(point.x(), point.y()) == mPickedPixel;
}

int RKPaintHelper::pixelDifference(int x, int y) const
{
    return difference(pixel(x, y));
}

bool RKPaintHelper::pixelMatches(int x, int y) const
{
    return pixelDifference(x, y) <= mLimit;
}
