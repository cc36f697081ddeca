#pragma once

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

namespace platform {

// An off-screen bitmap in one of the layouts the drawing code names: 8-bit RGBA premultiplied (bytes in
// that order, rows padded to a multiple of 64 bytes, cleared to transparent) or 8-bit grey without alpha
// (one byte a pixel, rows exactly the width, cleared to black). image() paints straight into the buffer.
class BitmapContext {
public:
    enum class Layout { RGBA8Premultiplied, Grey8 };

    // Null for an empty size or one whose buffer cannot be made.
    static std::shared_ptr<BitmapContext> create(QSize size, Layout layout);
    static qsizetype bytesPerRowForWidth(int width, Layout layout);

    QSize size() const { return mSize; }
    Layout layout() const { return mLayout; }
    qsizetype bytesPerRow() const { return mBytesPerRow; }
    uchar *data() { return mData.data(); }
    const uchar *data() const { return mData.data(); }
    // An image over the buffer: painting on it changes the bitmap.
    QImage &image() { return mImage; }
    // A copy that outlives the bitmap.
    QImage copyImage() const { return mImage.copy(); }

    BitmapContext(const BitmapContext &) = delete;
    BitmapContext &operator=(const BitmapContext &) = delete;

private:
    BitmapContext() = default;

    QSize mSize;
    Layout mLayout = Layout::RGBA8Premultiplied;
    qsizetype mBytesPerRow = 0;
    std::vector<uchar> mData;
    QImage mImage;
};

} // namespace platform
