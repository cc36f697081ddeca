#include "Platform/Imaging/CIRenderCache.h"

#include "Platform/Imaging/CIContext.h"

namespace platform {

QImage CIRenderCache::render(quint64 revision, const QByteArray &parameters, const QRectF &rect, double scale,
                             const std::function<CIImage()> &build)
{
    {
        QMutexLocker lock(&mMutex);
        for (qsizetype i = 0; i < mEntries.size(); ++i) {
            const Entry &entry = mEntries[i];
            if (entry.revision == revision && entry.scale == scale && entry.rect == rect &&
                entry.parameters == parameters) {
                mEntries.move(i, 0);
                return mEntries.first().picture;
            }
        }
    }
    // Rendered outside the lock: other pictures may be asked for meanwhile.
    const QImage picture = CIContext().createCGImage(build(), rect);
    if (picture.isNull())
        return picture;
    QMutexLocker lock(&mMutex);
    mEntries.prepend({revision, parameters, rect, scale, picture});
    while (mEntries.size() > mCapacity)
        mEntries.removeLast();
    return picture;
}

void CIRenderCache::clear()
{
    QMutexLocker lock(&mMutex);
    mEntries.clear();
}

} // namespace platform
