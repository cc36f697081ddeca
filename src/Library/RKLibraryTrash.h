#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class RKDocument;
class RKOrganizerHandler;

// Deletion of library documents: from a collection, into and out of the trash, for good, and their undo.
// Each answers the first failing database code, else 101; undo and redo are registered for exactly the
// documents that moved.
class RKLibraryTrash {
public:
    explicit RKLibraryTrash(RKOrganizerHandler &organizer) : mOrganizer(organizer) {}

    int deleteDocumentAtIndices(const QList<qsizetype> &indices, const QString &collectionKey);
    int deleteDocumentAtIndex(qsizetype index, const QString &collectionKey);
    int deleteDocumentForKey(const QString &key, const QString &collectionKey);
    void deleteDocumentForKeys(const QStringList &keys, const QString &collectionKey);
    void undoDeleteDocumentForKeys(const QStringList &keys, const QString &collectionKey);
    void undoDeleteDocumentForKey(const QString &key, const QString &collectionKey);
    int optionDeleteDocumentAtIndices(const QList<qsizetype> &indices, const QString &collectionKey);
    int optionDeleteDocumentAtIndex(qsizetype index, const QString &collectionKey);
    int optionDeleteDocumentForKey(const QString &key, const QString &collectionKey);
    void optionDeleteDocumentForKeys(const QStringList &keys, const QString &collectionKey);
    void undoOptionDeleteDocumentForKeys(const QStringList &keys, const QString &collectionKey);
    void undoOptionDeleteDocumentForKey(const QString &key, const QString &collectionKey);
    int emptyTrash();
    int deleteSelectedDocuments(const QList<std::shared_ptr<RKDocument>> &documents);
    int restoreToOriginal();
    int restoreSToOriginalelectedDocumentsWithKeys(const QStringList &keys);
    int addDocumentForKeys(const QStringList &keys, const QString &sourceCollectionKey,
                           const QString &targetCollectionKey);
    void addDocumentFromDefaultCollection(const QString &documentKey, const QString &collectionKey);

    // Tells the views that documents left their lists.
    void postDeletion(bool alsoSelection, int errorState);
    // Gives up the packages of documents whose rows are gone, and their names and cache entries.
    void destroyPackages(const QList<std::shared_ptr<RKDocument>> &documents, const QStringList &keys);

private:
    // True for the trash and for a search in it: deletions there are permanent.
    bool isTrashOrSearchInTrash(const QString &collectionKey) const;

    RKOrganizerHandler &mOrganizer;
};
