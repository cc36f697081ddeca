#include "Platform/Graphics/BitmapContext.h"

#include <limits>
#include <new>

namespace platform {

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

    std::shared_ptr<BitmapContext> bitmap(new BitmapContext);
    try {
        bitmap->mData.assign(size_t(bytesPerRow) * size_t(size.height()), 0);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    bitmap->mSize = size;
    bitmap->mLayout = layout;
    bitmap->mBytesPerRow = bytesPerRow;
    bitmap->mImage =
        QImage(bitmap->mData.data(), size.width(), size.height(), bytesPerRow,
               layout == Layout::Grey8 ? QImage::Format_Grayscale8 : QImage::Format_RGBA8888_Premultiplied);
    if (bitmap->mImage.isNull())
        return nullptr;
    return bitmap;
}

} // namespace platform
