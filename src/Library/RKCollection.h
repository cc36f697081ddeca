#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstdint>
#include <mutex>

// One collection of the library in memory: its key, name and type and a cache of its document keys. A plain
// collection (type 8) re-reads its members on every count; the computed kinds are RKSmartCollection.
//
// Collections are used from the main thread and from the organizer's workers: every field is guarded by
// the collection's own lock, and the accessors hand out copies.
class RKCollection {
public:
    enum CollectionType : int32_t { kLibrary = 1, kTrash = 2, kSmart = 4, kPlain = 8, kSearch = 16 };

    RKCollection() = default;
    virtual ~RKCollection() = default;
    RKCollection(const RKCollection &) = delete;
    RKCollection &operator=(const RKCollection &) = delete;

    QString collectionKey() const;
    void setCollectionKey(const QString &key);
    QString collectionName() const;
    void setCollectionName(const QString &name);
    int32_t collectionType() const;
    void setCollectionType(int32_t type);
    QStringList documentKeys() const;

    // Refreshes the cache (a plain collection from its membership rows) and answers its count.
    virtual qsizetype numberOfDocuments();
    QString documentKeyAtIndex(qsizetype index) const;         // null outside the cache
    qsizetype indexOfDocumentForKey(const QString &key) const; // -1 when absent
    bool containsDocumentKey(const QString &key) const;

    // Writes the membership row unless the key is cached already; the cache follows at the next count.
    void addDocumentForKey(const QString &key);
    // Removes the key from the cache and its membership row.
    void deleteDocumentForKey(const QString &key);
    // These three change the cache only.
    void deleteDocumentForKeys(const QStringList &keys);
    void deleteDocumentAtIndices(const QList<qsizetype> &indices);
    void deleteAllDocuments();

    // Renames in the database and, only when that succeeded (101), here.
    int updateNameWithNewName(const QString &name);
    virtual QString parentCollectionKey() const { return {}; }

protected:
    // The library's four locks are taken in one order, and a thread holding one takes only those after it:
    // the collections manager's, the database's, the organizer's, a collection's. The organizer's and a
    // collection's guard their own fields only and are held across no call that locks anything else.
    mutable std::recursive_mutex mLock;
    QString mCollectionKey;
    QString mCollectionName;
    QStringList mDocKeyArray;
    int32_t mCollectionType = 0;
    // The database's change counter at the last query; the computed kinds compare it before querying.
    int32_t mPersistentId = 0;
};
