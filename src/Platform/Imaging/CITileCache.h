#pragma once

#include "Platform/Imaging/CIImage.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QRect>
#include <functional>

namespace platform {

// Filtered images rendered in square tiles of whole pixels the first time a draw needs each, and kept
// by a key (what the image was made from, in a stored form). A region that moves or grows over an image
// renders only the tiles it has not covered before. A few keys are kept at once (one blur over several
// pictures); the least recently used tiles and keys go first. Safe to use from several threads.
class CITileCache {
public:
    explicit CITileCache(int tileSize = 256, int capacity = 64, int keys = 3);

    // The pixels of region (as CIContext renders them: first row highest) of the image that build makes,
    // built once per key and rendered only for tiles not kept. Null for an empty region, a null image or
    // when the memory cannot be had.
    QImage render(const QByteArray &key, const QRect &region, const std::function<CIImage()> &build);
    void clear();

private:
    struct Tile {
        QImage picture;
        quint64 used = 0;
    };
    struct Source {
        QByteArray key;
        CIImage image;
        QHash<quint64, Tile> tiles;
    };
    static quint64 tileIndex(int column, int row);
    void dropOldestTiles();

    int mTileSize;
    int mCapacity;
    int mKeys;
    QMutex mMutex;
    QList<Source> mSources; // most recently used first
    quint64 mUseCount = 0;
};

} // namespace platform
