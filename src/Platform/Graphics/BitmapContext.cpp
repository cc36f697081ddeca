#include "Platform/Graphics/BitmapContext.h"

#include <sys/mman.h>

#include <cstdint>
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

// Bitmaps from this size on (a large capture or its export) are mapped in huge pages: a fresh 59 MB
// bitmap otherwise costs some 14,000 page faults, a third of the time to render into it.
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kHugeBitmapBytes = 4 * kHugePage;

struct Mapping {
    void *start = nullptr;
    size_t length = 0;
};

void unmap(void *info)
{
    auto *mapping = static_cast<Mapping *>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

// A zeroed mapping aligned to a huge page, so that the kernel can back it with them; null when the
// system gives none (the caller then takes an ordinary allocation).
Mapping *mapHuge(size_t bytes)
{
    const size_t length = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void *area =
        mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    // Trim the mapping to an aligned start and the rounded length.
    const auto address = reinterpret_cast<uintptr_t>(area);
    const uintptr_t aligned = (address + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > address)
        munmap(area, aligned - address);
    const uintptr_t end = address + length + kHugePage;
    if (end > aligned + length)
        munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
    madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE);
    return new Mapping{reinterpret_cast<void *>(aligned), length};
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
    const size_t bytes = size_t(bytesPerRow) * size_t(size.height());
    Mapping *mapping = bytes >= kHugeBitmapBytes ? mapHuge(bytes) : nullptr;
    auto *buffer = static_cast<uchar *>(mapping ? mapping->start : std::calloc(bytes, 1));
    if (!buffer)
        return nullptr;
    std::shared_ptr<BitmapContext> bitmap(new BitmapContext);
    bitmap->mSize = size;
    bitmap->mLayout = layout;
    bitmap->mBytesPerRow = bytesPerRow;
    bitmap->mImage = mapping ? QImage(buffer, size.width(), size.height(), bytesPerRow, imageFormat(layout),
                                      unmap, mapping)
                             : QImage(buffer, size.width(), size.height(), bytesPerRow, imageFormat(layout),
                                      std::free, buffer);
    if (bitmap->mImage.isNull()) {
        if (mapping)
            unmap(mapping);
        else
            std::free(buffer);
        return nullptr;
    }
    return bitmap;
}

} // namespace platform
