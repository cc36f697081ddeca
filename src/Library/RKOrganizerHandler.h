#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <mutex>
#include <unordered_map>

class RKDocument;
class RKDatabaseInterface;

// The one library controller of the main application: every other part of the program reaches library
// documents through it. It keeps the documents it has materialised, writes their metadata into the
// library database and loads their contents in the background.
//
// The update operations answer the database's result code: 0 or 101 mean the row was written.
class RKOrganizerHandler {
public:
    static constexpr int kResultOK = 0;
    static constexpr int kResultDone = 101;
    // The answer of addDocument when the row was inserted.
    static constexpr int kDocumentAdded = kResultDone;
    // At most this many document loads wait; a newer request displaces the oldest.
    static constexpr int kMaximumPendingLoads = 3;

    static RKOrganizerHandler *sharedOrganizerHandler();

    RKOrganizerHandler(const RKOrganizerHandler &) = delete;
    RKOrganizerHandler &operator=(const RKOrganizerHandler &) = delete;

    // The library document with that key, or nullptr.
    std::shared_ptr<RKDocument> documentForKey(const QString &key);
    // Inserts the document's row on the main thread (the caller waits) and caches the document; answers
    // 101 when added (the document then carries its new key), any other value on failure.
    int addDocument(const std::shared_ptr<RKDocument> &document);
    // Writes the document package on a worker thread.
    void saveDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document);

    void updateDocumentAnnotationState(bool annotated, const QString &documentKey);
    void updateDocumentPublishType(const QVariantList &shareCodes, const QString &documentKey);
    void updateDocumentUploadURLInfo(const QVariantMap &uploadURLs, const QString &documentKey);
    int updateDocumentType(qint64 type, const QString &documentKey);
    int updateDocumentMediaType(qint64 mediaType, const QString &documentKey);
    int updateDocumentTags(const QStringList &tags, const QString &documentKey);
    int updateDocumentDescription(const QString &description, const QString &documentKey);
    int updateDocumentTitle(const QString &title, const QString &documentKey);
    int updateDocumentURL(const QString &url, const QString &documentKey);
    // The size as text: width and height in braces, "{640, 480}".
    int updateDocumentSize(const QString &sizeText, const QString &documentKey);
    int updateDocumentDuration(qint64 seconds, const QString &documentKey);
    int updateDocumentCreationDate(const QDateTime &date, const QString &documentKey);
    int updateDocumentMovieName(const QString &movieName, const QString &documentKey);

    // Loads the document's contents on the load queue; at most kMaximumPendingLoads wait.
    void loadDocument(const std::shared_ptr<RKDocument> &document);

    size_t documentCount() const;

private:
    RKOrganizerHandler();
    std::shared_ptr<RKDatabaseInterface> database() const;

    mutable std::recursive_mutex mLock;
    std::unordered_map<QString, std::shared_ptr<RKDocument>> mDocumentList;
};
