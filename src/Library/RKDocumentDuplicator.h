#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

class RKDocument;
class RKOrganizerHandler;

// Copies library documents (package first, then row) on a worker, and makes the temporary copies that
// exports of a document as it is now use.
class RKDocumentDuplicator {
public:
    explicit RKDocumentDuplicator(RKOrganizerHandler &organizer) : mOrganizer(organizer) {}

    // Copies the documents at the indexes on a worker; the views learn of each copy by progress
    // notifications and of the whole by one history notification.
    void createDuplicateDocumentFromIndexes(const QList<qsizetype> &indices, const QString &collectionKey);
    // The key of the copy (its package and row both made), or null. Runs on the duplicate worker.
    QString createDuplicateDocument(const std::shared_ptr<RKDocument> &source);
    void postDocumentsDuplicatedNotification(const QVariantMap &result);
    void sendDuplicateProgress(const std::shared_ptr<RKDocument> &copy);
    // A copy outside the database for an export of the document as it is now; null without a package.
    std::shared_ptr<RKDocument>
    createTemporaryDuplicateDocumentFromDocument(const std::shared_ptr<RKDocument> &source);

private:
    void duplicateInSecondaryThread(const QVariantMap &request);

    RKOrganizerHandler &mOrganizer;
};
