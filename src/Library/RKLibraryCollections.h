#pragma once

#include "Library/RKCollectionsManager.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class RKCollection;
class RKOrganizerHandler;

// The library's collections as the organizer's callers reach them: the library, the trash, plain
// collections, smart collections and searches, their lists for display and the edits of their rules.
class RKLibraryCollections {
public:
    explicit RKLibraryCollections(RKOrganizerHandler &organizer) : mOrganizer(organizer) {}

    RKCollectionsManager &collectionsManager() { return mCollectionsManager; }
    std::shared_ptr<RKCollection> collectionForKey(const QString &key) const;
    int32_t collectionTypeForKey(const QString &key) const;
    QString parentCollectionKeyForCollectionKey(const QString &key) const;
    qsizetype numberOfDocumentsFromCollectionForKey(const QString &key);
    void collectionListForDisplay(QVariantList &records);
    void collectionInfo(QVariantMap &record, const QString &collectionKey);
    int createCollectionWithInfo(QVariantMap &record);
    int renameCollectionWithInfo(const QVariantMap &record);
    int duplicateCollectionWithInfo(QVariantMap &record);
    int deleteCollectionForKey(const QString &key);
    // An ended search: it would otherwise keep its key list until quit.
    void removeSearchCollectionForKey(const QString &key);
    QString trashCollectionKey() const;
    QString defaultCollectionKey() const;
    QString collectionKeyForCollectionWithName(const QString &name) const;
    bool areDocumentsInTrash();
    void setEnableLazyListing(bool enable);
    int smartCollectionIsEditedWithInfo(const QVariantMap &info);

protected:
    RKCollectionsManager mCollectionsManager;

private:
    RKOrganizerHandler &mOrganizer;
};
