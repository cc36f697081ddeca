#include "Platform/Imaging/CITileCache.h"

#include "Platform/Imaging/CIContext.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

int floorDivide(int value, int by)
{
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

} // namespace

CITileCache::CITileCache(int tileSize, int capacity, int keys)
    : mTileSize(std::max(16, tileSize)), mCapacity(std::max(1, capacity)), mKeys(std::max(1, keys))
{
}

quint64 CITileCache::tileIndex(int column, int row)
{
    return (quint64(quint32(column)) << 32) | quint32(row);
}

QImage CITileCache::render(const QByteArray &key, const QRect &region, const std::function<CIImage()> &build)
{
    if (region.isEmpty())
        return {};
    QImage result(region.size(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};
    QMutexLocker lock(&mMutex);
    const auto found = std::find_if(mSources.begin(), mSources.end(),
                                    [&](const Source &source) { return source.key == key; });
    if (found == mSources.end()) {
        mSources.prepend({key, build(), {}});
        while (mSources.size() > mKeys)
            mSources.removeLast();
    } else {
        mSources.move(found - mSources.begin(), 0);
    }
    Source &source = mSources.first();
    if (source.image.isNull())
        return {};
    const int firstColumn = floorDivide(region.left(), mTileSize);
    const int lastColumn = floorDivide(region.right(), mTileSize);
    const int firstRow = floorDivide(region.top(), mTileSize);
    const int lastRow = floorDivide(region.bottom(), mTileSize);
    // Rows run from the highest (y up) downwards, in the tiles as in the result.
    const int regionTop = region.y() + region.height();
    for (int row = firstRow; row <= lastRow; ++row) {
        // The tiles of a row not kept yet are rendered together: one render runs on all the kernels' threads.
        int missingFrom = lastColumn + 1, missingTo = firstColumn - 1;
        for (int column = firstColumn; column <= lastColumn; ++column)
            if (!source.tiles.contains(tileIndex(column, row))) {
                missingFrom = std::min(missingFrom, column);
                missingTo = std::max(missingTo, column);
            }
        if (missingFrom <= missingTo) {
            const QRect band(missingFrom * mTileSize, row * mTileSize,
                             (missingTo - missingFrom + 1) * mTileSize, mTileSize);
            const QImage rendered = CIContext().createCGImage(source.image, QRectF(band));
            if (rendered.isNull())
                return {};
            for (int column = missingFrom; column <= missingTo; ++column)
                if (!source.tiles.contains(tileIndex(column, row)))
                    source.tiles.insert(
                        tileIndex(column, row),
                        {rendered.copy((column - missingFrom) * mTileSize, 0, mTileSize, mTileSize), 0});
        }
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QRect tileRect(column * mTileSize, row * mTileSize, mTileSize, mTileSize);
            Tile &tile = source.tiles[tileIndex(column, row)];
            tile.used = ++mUseCount;
            const QRect part = tileRect.intersected(region);
            const int tileTop = tileRect.y() + tileRect.height();
            const int partTop = part.y() + part.height();
            const size_t bytes = size_t(part.width()) * 4;
            for (int line = 0; line < part.height(); ++line) {
                const uchar *from = tile.picture.constScanLine(tileTop - partTop + line) +
                                    qsizetype(part.x() - tileRect.x()) * 4;
                uchar *to =
                    result.scanLine(regionTop - partTop + line) + qsizetype(part.x() - region.x()) * 4;
                std::memcpy(to, from, bytes);
            }
        }
    }
    dropOldestTiles();
    return result;
}

void CITileCache::dropOldestTiles()
{
    QList<quint64> uses;
    for (const Source &source : std::as_const(mSources))
        for (const Tile &tile : source.tiles)
            uses.append(tile.used);
    if (uses.size() <= mCapacity)
        return;
    std::nth_element(uses.begin(), uses.begin() + (uses.size() - mCapacity), uses.end());
    const quint64 oldestKept = uses[uses.size() - mCapacity];
    for (Source &source : mSources)
        for (auto it = source.tiles.begin(); it != source.tiles.end();)
            it = it->used < oldestKept ? source.tiles.erase(it) : std::next(it);
}

void CITileCache::clear()
{
    QMutexLocker lock(&mMutex);
    mSources.clear();
}

} // namespace platform
