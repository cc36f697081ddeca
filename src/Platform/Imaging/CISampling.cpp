#include "Platform/Imaging/CISampling.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace platform {

QImage ciTransparentImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

CIPixelBlock::CIPixelBlock(QImage image, const QRect &region) : mImage(std::move(image)), mRegion(region)
{
    if (mImage.size() != mRegion.size() || mImage.format() != QImage::Format_ARGB32_Premultiplied)
        mRegion = QRect(mRegion.topLeft(), QSize(0, 0));
    mBits = mImage.constBits();
    mStride = mImage.bytesPerLine();
    mLeft = mRegion.x();
    mRight = mLeft + mRegion.width();
    mBottom = mRegion.y();
    mTop = mBottom + mRegion.height();
}

QImage ciOutputImage(QSize size, bool everyPixelWritten)
{
    if (!everyPixelWritten)
        return ciTransparentImage(size);
    return QImage(size, QImage::Format_ARGB32_Premultiplied);
}

void ciParallelRows(int rows, qint64 pixelsPerRow, const std::function<void(int, int)> &work)
{
    if (rows <= 0)
        return;
    constexpr qint64 kPixelsPerThread = 128 * 1024;
    const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
    const int threads =
        int(std::clamp<qint64>(qint64(rows) * pixelsPerRow / kPixelsPerThread, 1, std::min(hardware, rows)));
    if (threads == 1) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads - 1));
    const int band = (rows + threads - 1) / threads;
    for (int t = 1; t < threads; ++t) {
        const int begin = t * band;
        const int end = std::min(rows, begin + band);
        if (begin < end)
            pool.emplace_back([&work, begin, end] { work(begin, end); });
    }
    work(0, std::min(rows, band));
    for (std::thread &thread : pool)
        thread.join();
}

} // namespace platform
