#pragma once

#include <QImage>
#include <QSize>

#include <memory>

namespace platform {

// An off-screen bitmap in one of the layouts the drawing code names: 8-bit RGBA premultiplied (bytes in
// that order), 8-bit premultiplied ARGB as 32-bit words (the painter's and the image writers' own
// layout), both with rows padded to a multiple of 64 bytes and cleared to transparent, or 8-bit grey
// without alpha (one byte a pixel, rows exactly the width, cleared to black). image() paints straight
// into the buffer.
class BitmapContext {
public:
    enum class Layout { RGBA8Premultiplied, ARGB32Premultiplied, Grey8 };

    // Null for an empty size or one whose buffer cannot be made.
    static std::shared_ptr<BitmapContext> create(QSize size, Layout layout);
    static qsizetype bytesPerRowForWidth(int width, Layout layout);

    QSize size() const { return mSize; }
    Layout layout() const { return mLayout; }
    qsizetype bytesPerRow() const { return mBytesPerRow; }
    // Writing through data() or painting on image() never changes an image handed out by sharedImage().
    uchar *data() { return mImage.bits(); }
    const uchar *data() const { return mImage.constBits(); }
    // An image over the buffer: painting on it changes the bitmap.
    QImage &image() { return mImage; }
    // A copy that outlives the bitmap.
    QImage copyImage() const { return mImage.copy(); }
    // The content without a copy: the buffer is shared until either side is written to, and outlives
    // the bitmap. Not while a painter is drawing on image().
    QImage sharedImage() const { return mImage; }

    BitmapContext(const BitmapContext &) = delete;
    BitmapContext &operator=(const BitmapContext &) = delete;

private:
    BitmapContext() = default;

    QSize mSize;
    Layout mLayout = Layout::RGBA8Premultiplied;
    qsizetype mBytesPerRow = 0;
    QImage mImage;
};

} // namespace platform
