#include "Platform/Graphics/BitmapContext.h"

#include <cstdlib>
#include <limits>

namespace platform {

namespace {

QImage::Format imageFormat(BitmapContext::Layout layout)
{
    switch (layout) {
    case BitmapContext::Layout::Grey8:
        return QImage::Format_Grayscale8;
    case BitmapContext::Layout::ARGB32Premultiplied:
        return QImage::Format_ARGB32_Premultiplied;
    case BitmapContext::Layout::RGBA8Premultiplied:
        break;
    }
    return QImage::Format_RGBA8888_Premultiplied;
}

} // namespace

qsizetype BitmapContext::bytesPerRowForWidth(int width, Layout layout)
{
    if (layout == Layout::Grey8)
        return width;
    return (qsizetype(width) * 4 + 63) & ~qsizetype(63);
}

std::shared_ptr<BitmapContext> BitmapContext::create(QSize size, Layout layout)
{
    // QImage addresses its pixels with int-sized rows and sizes.
    if (size.width() <= 0 || size.height() <= 0)
        return nullptr;
    const qsizetype bytesPerRow = bytesPerRowForWidth(size.width(), layout);
    if (bytesPerRow > std::numeric_limits<int>::max() ||
        bytesPerRow > std::numeric_limits<int>::max() / size.height())
        return nullptr;

    // A zeroed allocation of a large bitmap costs no pass over its bytes; the image owns the buffer, so
    // images shared from it stay valid after the bitmap is gone.
    auto *buffer = static_cast<uchar *>(std::calloc(size_t(bytesPerRow) * size_t(size.height()), 1));
    if (!buffer)
        return nullptr;
    std::shared_ptr<BitmapContext> bitmap(new BitmapContext);
    bitmap->mSize = size;
    bitmap->mLayout = layout;
    bitmap->mBytesPerRow = bytesPerRow;
    bitmap->mImage =
        QImage(buffer, size.width(), size.height(), bytesPerRow, imageFormat(layout), std::free, buffer);
    if (bitmap->mImage.isNull()) {
        std::free(buffer);
        return nullptr;
    }
    return bitmap;
}

} // namespace platform
