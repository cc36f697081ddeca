#pragma once

#include "Platform/Imaging/CIImage.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QRectF>
#include <functional>

namespace platform {

// Rendered pictures of filtered images, kept while nothing they were made from changes: the input's
// revision (which every change of the input bumps), the filter parameters in a stored form, the rectangle
// and the scale. A redraw that changes none of them filters nothing. Safe to use from several threads.
class CIRenderCache {
public:
    explicit CIRenderCache(int capacity = 4) : mCapacity(std::max(1, capacity)) {}

    // The picture of rect of the image that build makes, built and rendered only on a miss. A null
    // picture (nothing to render) is not kept.
    QImage render(quint64 revision, const QByteArray &parameters, const QRectF &rect, double scale,
                  const std::function<CIImage()> &build);
    void clear();

private:
    struct Entry {
        quint64 revision;
        QByteArray parameters;
        QRectF rect;
        double scale;
        QImage picture;
    };

    int mCapacity;
    QMutex mMutex;
    QList<Entry> mEntries; // most recently used first
};

} // namespace platform
