#pragma once

#include "Library/RKCollection.h"

#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <mutex>
#include <unordered_map>

inline const QString kTrashCollectionKey = QStringLiteral("TrashCollectionKey");
inline const QString kAllImagesCollectionKey = QStringLiteral("AllImagesCollectionKey");
inline const QString kDisplayedSmartCollectionsKey = QStringLiteral("DisplayedSmartCollections");

// Every collection of the library: which are the library and the trash, unique names for new plain
// collections, and creating, renaming, duplicating and deleting collections and the trash's restore.
//
// Used from the main thread and the organizer's workers; one lock guards the lists. It comes first of the
// library's locks: while it is held the database and the collections may be asked.
class RKCollectionsManager {
public:
    RKCollectionsManager() = default;
    RKCollectionsManager(const RKCollectionsManager &) = delete;
    RKCollectionsManager &operator=(const RKCollectionsManager &) = delete;

    // Reads every stored collection; true when at least one was read.
    bool loadCollections();
    // An RKSmartCollection for types 1, 2, 4 and 16, an RKCollection for 8, nullptr for other types.
    static std::shared_ptr<RKCollection> buildCollectionFromInfo(const QVariantMap &record);
    void buildInformationFromCollection(const std::shared_ptr<RKCollection> &collection, QVariantMap &record);
    void collectionListForDisplay(QVariantList &records);
    void addCollection(const std::shared_ptr<RKCollection> &collection);

    int createCollectionWithInfo(QVariantMap &record);
    int renameCollectionWithInfo(const QVariantMap &record);
    int duplicateCollectionWithInfo(QVariantMap &record);
    int deleteCollectionForKey(const QString &key);
    // Forgets a search collection (it has no row); any other kind stays.
    void removeSearchCollectionForKey(const QString &key);

    std::shared_ptr<RKCollection> collectionForKey(const QString &key) const;
    QString collectionKeyForCollectionWithName(const QString &name) const;
    qsizetype numberOfCollections() const;
    qsizetype numberOfDocumentsFromCollectionForKey(const QString &key);
    QString trashKey() const;
    QString defaultCollectionKey() const;

    QStringList documentKeysFromTrashCollection() const;
    bool areDocumentsInTrash();
    void emptyTrashCollection();
    void emptySelectedTrashCollectionForKeys(const QStringList &keys);
    int restoreToOriginal();
    int restoreSToOriginalelectedDocumentsWithKeys(const QStringList &keys);

    QString generateUniqueNameForCollection() const;
    // Option 0 records a name that begins with the localised "untitled", option 1 removes it.
    void updateNamesDictionaryWithName(const QString &name, int option);
    // Every computed collection queries again at its next count.
    void updateSmartCollectionsPersistentId();

    // Forgets every collection (before a library is loaded again).
    void reset();

    bool enableLazyListing() const;
    void setEnableLazyListing(bool enable);

private:
    std::shared_ptr<RKCollection> trashCollection() const;
    void enterCollection(const std::shared_ptr<RKCollection> &collection);

    // The library's four locks are taken in one order, and a thread holding one takes only those after it:
    // the collections manager's, the database's, the organizer's, a collection's. The organizer's and a
    // collection's guard their own fields only and are held across no call that locks anything else.
    mutable std::recursive_mutex mLock;
    std::unordered_map<QString, std::shared_ptr<RKCollection>> mCollectionList;
    QStringList mCollectionListKeys;
    QSet<QString> mCollectionNamesDictionary;
    QVariantMap mLibraryCollectionKeys;
    bool mEnableLazyListing = false;
};
