#pragma once

#include <QImage>
#include <QPoint>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

// The area a fill covers: one byte a pixel, rows padded to 16 bytes, rows counted from the top. A byte of
// 0 is filled; 255 is not.
struct RKPaintMask {
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    std::vector<uint8_t> bytes;

    bool isFilled(int column, int row) const
    {
        return bytes[size_t(row) * size_t(rowBytes) + size_t(column)] == 0;
    }
};

// A scan-line flood fill: the 4-connected area around the start pixel whose red, green and blue samples
// differ from the start pixel's by at most the tolerance (a fraction of the sample range). Every pixel is
// tested once.
class RKPaintHelper {
public:
    // The picture as premultiplied ARGB32; the start as (column, row counted from the top).
    RKPaintHelper(const QImage &picture, QPoint start, double tolerance);

    // Runs the fill.
    RKPaintMask mask();

    // Whether the pixel's samples equal the start pixel's exactly.
    bool pixelEquality(QPoint point) const;
    double matchLimit() const { return mTolerance; }

private:
    struct Segment {
        int left;
        int right;
        int y;
    };
    // What the fill knows of a pixel: not tested yet, tested and left out, or filled.
    static constexpr uint8_t kUntested = 0;
    static constexpr uint8_t kTested = 1;
    static constexpr uint8_t kFilled = 2;

    bool pixelMatches(int x, int y) const;
    int pixelDifference(int x, int y) const;
    QRgb pixel(int x, int y) const
    {
        return reinterpret_cast<const QRgb *>(mBits + size_t(y) * mBytesPerLine)[x];
    }
    // The largest difference of the red, green and blue samples from the start pixel's; alpha is not
    // compared.
    int difference(QRgb value) const
    {
        const int red = std::abs(int(qRed(value)) - int(qRed(mPickedPixel)));
        const int green = std::abs(int(qGreen(value)) - int(qGreen(mPickedPixel)));
        const int blue = std::abs(int(qBlue(value)) - int(qBlue(mPickedPixel)));
        return std::max(red, std::max(green, blue));
    }
    // Tests an untested pixel once; true when it matched and is filled now.
    bool markPointIfItMatches(int x, int y)
    {
        uint8_t &state = mVisited[size_t(y) * size_t(mWidth) + size_t(x)];
        if (state != kUntested)
            return false;
        // Most pixels of a large area are exactly the start pixel's colour.
        const QRgb value = pixel(x, y);
        const bool matches = value == mPickedPixel || difference(value) <= mLimit;
        state = matches ? kFilled : kTested;
        return matches;
    }
    // Fills the run of matching pixels through (x, y) and keeps it for expanding; answers the last column
    // tested, so a caller walking the row goes on after it.
    int searchLineAtPoint(int x, int y)
    {
        if (y < 0 || y >= mHeight || x < 0 || x >= mWidth || !markPointIfItMatches(x, y))
            return x;
        int left = x;
        while (left - 1 >= 0 && markPointIfItMatches(left - 1, y))
            --left;
        int right = x;
        while (right + 1 < mWidth && markPointIfItMatches(right + 1, y))
            ++right;
        mStack.push_back({left, right, y});
        return right;
    }
    // The rows above and below the segment, column by column: filled areas are 4-connected. A run just
    // filled is tested already, so the walk skips it.
    void processSegment(const Segment &segment)
    {
        for (const int y : {segment.y - 1, segment.y + 1}) {
            if (y < 0 || y >= mHeight)
                continue;
            for (int x = segment.left; x <= segment.right; ++x)
                x = searchLineAtPoint(x, y);
        }
    }

    QImage mImage;
    const uchar *mBits = nullptr;
    size_t mBytesPerLine = 0;
    int mWidth = 0;
    int mHeight = 0;
    // One state a pixel, row by row without padding.
    std::vector<uint8_t> mVisited;
    QPoint mPickedPoint;
    QRgb mPickedPixel = 0;
    double mTolerance = 0.0;
    int mLimit = 0;
    std::vector<Segment> mStack;
};
