#include "Library/Views/RKThumbnailLoader.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QThread>

RKThumbnailLoader::RKThumbnailLoader(QObject *parent) : QObject(parent)
{
    // Leave a core to the interface and the organizer's own threads.
    mPool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
    setCacheLimit(kDefaultCacheBytes);
}

RKThumbnailLoader::~RKThumbnailLoader()
{
    for (const auto &job : std::as_const(mPending))
        job->dropped = true;
    mPool.clear();
    mPool.waitForDone();
}

void RKThumbnailLoader::setCacheLimit(qint64 bytes)
{
    mCache.setMaxCost(qsizetype(std::max<qint64>(bytes / 1024, 1)));
}

QString RKThumbnailLoader::cacheKey(const RKDocument &document, QSize pixelSize)
{
    return QStringLiteral("%1/%2/%3x%4")
        .arg(document.imageUID())
        .arg(document.imageVersion())
        .arg(pixelSize.width())
        .arg(pixelSize.height());
}

QPixmap RKThumbnailLoader::thumbnail(const std::shared_ptr<RKDocument> &document, QSize pixelSize)
{
    if (!document || pixelSize.isEmpty())
        return {};
    const QString key = cacheKey(*document, pixelSize);
    if (const QPixmap *cached = mCache.object(key))
        return *cached;
    if (const auto pending = mPending.find(key); pending != mPending.end()) {
        pending.value()->dropped = false;
        return {};
    }
    auto job = std::make_shared<Job>();
    job->documentKey = document->imageUID();
    mPending.insert(key, job);
    mPool.start([this, key, job, document, pixelSize] {
        const QImage image = job->dropped ? QImage() : readThumbnail(document, pixelSize);
        QMetaObject::invokeMethod(this, [this, key, job, image] { finished(key, job, image); });
    });
    return {};
}

void RKThumbnailLoader::finished(const QString &cacheKey, const std::shared_ptr<Job> &job,
                                 const QImage &image)
{
    if (mPending.value(cacheKey) == job)
        mPending.remove(cacheKey);
    if (job->dropped || image.isNull())
        return;
    auto *pixmap = new QPixmap(QPixmap::fromImage(image));
    const qsizetype cost = std::max<qsizetype>(1, qsizetype(image.sizeInBytes() / 1024));
    mCache.insert(cacheKey, pixmap, cost);
    emit thumbnailReady(job->documentKey);
}

void RKThumbnailLoader::keepOnly(const QSet<QString> &documentKeys)
{
    for (const auto &job : std::as_const(mPending))
        if (!documentKeys.contains(job->documentKey))
            job->dropped = true;
}

void RKThumbnailLoader::waitForJobs()
{
    mPool.waitForDone();
    QCoreApplication::sendPostedEvents(this);
}

QImage RKThumbnailLoader::readThumbnail(const std::shared_ptr<RKDocument> &document, QSize pixelSize)
{
    QImage image;
    QString path;
    if (document->imageRepresentationType() == RKDocument::RepresentationType::Path)
        path = document->imageRepresentation().toString();
    else if (document->documentMediaType() == kDocumentMediaTypeMovie)
        // A movie's frame kept in its package is read at the cell's size too: asked for its picture, the
        // movie would read it whole and keep it until the main thread lets it go.
        path = document->thumbnailPath();
    if (!path.isEmpty()) {
        // Only the scaled picture is decoded, and nothing is kept in the document.
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        if (full.isValid())
            reader.setScaledSize(full.scaled(pixelSize, Qt::KeepAspectRatio));
        image = reader.read();
    } else {
        image = document->imageRepresentation().value<QImage>();
    }
    if (image.isNull())
        return {};
    if (image.width() > pixelSize.width() || image.height() > pixelSize.height())
        image = image.scaled(pixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
