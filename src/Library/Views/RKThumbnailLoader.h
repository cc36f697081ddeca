#pragma once

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QThreadPool>
#include <atomic>
#include <memory>

class RKDocument;

// Thumbnails of the browser's cells, read and scaled on a pool of threads and kept in a cache bounded by
// bytes. A picture is known by its document, the document's thumbnail version and the pixel size of the
// cell, so an edited document or another zoom reads it anew. Main thread only, except the jobs.
class RKThumbnailLoader : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kDefaultCacheBytes = 96ll * 1024 * 1024;

    explicit RKThumbnailLoader(QObject *parent = nullptr);
    ~RKThumbnailLoader() override;

    // The picture when it is cached; otherwise a null pixmap, and a job is queued unless one is already.
    QPixmap thumbnail(const std::shared_ptr<RKDocument> &document, QSize pixelSize);
    // Jobs of documents not among the keys are dropped before they run.
    void keepOnly(const QSet<QString> &documentKeys);
    void setCacheLimit(qint64 bytes);
    qint64 cacheLimit() const { return qint64(mCache.maxCost()) * 1024; }
    qint64 cachedBytes() const { return qint64(mCache.totalCost()) * 1024; }
    int cachedCount() const { return int(mCache.count()); }
    int pendingJobs() const { return int(mPending.size()); }
    // Waits for the jobs under way (tests and benchmarks).
    void waitForJobs();

    // The picture of the document as the cell shows it, fitted into the size; run on a worker.
    static QImage readThumbnail(const std::shared_ptr<RKDocument> &document, QSize pixelSize);

signals:
    void thumbnailReady(const QString &documentKey);

private:
    struct Job {
        QString documentKey;
        std::atomic<bool> dropped{false};
    };
    static QString cacheKey(const RKDocument &document, QSize pixelSize);
    void finished(const QString &cacheKey, const std::shared_ptr<Job> &job, const QImage &image);

    QThreadPool mPool;
    QCache<QString, QPixmap> mCache; // cost in KiB
    QHash<QString, std::shared_ptr<Job>> mPending;
};
