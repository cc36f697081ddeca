#include "Library/RKLibraryCollections.h"

#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKSmartCollection.h"

std::shared_ptr<RKCollection> RKLibraryCollections::collectionForKey(const QString &key) const
{
    return mCollectionsManager.collectionForKey(key);
}

int32_t RKLibraryCollections::collectionTypeForKey(const QString &key) const
{
    const auto collection = collectionForKey(key);
    return collection ? collection->collectionType() : 0;
}

QString RKLibraryCollections::parentCollectionKeyForCollectionKey(const QString &key) const
{
    const auto collection = collectionForKey(key);
    return collection ? collection->parentCollectionKey() : QString();
}

qsizetype RKLibraryCollections::numberOfDocumentsFromCollectionForKey(const QString &key)
{
    return mCollectionsManager.numberOfDocumentsFromCollectionForKey(key);
}

void RKLibraryCollections::collectionListForDisplay(QVariantList &records)
{
    mCollectionsManager.collectionListForDisplay(records);
}

void RKLibraryCollections::collectionInfo(QVariantMap &record, const QString &collectionKey)
{
    mCollectionsManager.buildInformationFromCollection(collectionForKey(collectionKey), record);
}

int RKLibraryCollections::createCollectionWithInfo(QVariantMap &record)
{
    return mCollectionsManager.createCollectionWithInfo(record);
}

int RKLibraryCollections::renameCollectionWithInfo(const QVariantMap &record)
{
    return mCollectionsManager.renameCollectionWithInfo(record);
}

int RKLibraryCollections::duplicateCollectionWithInfo(QVariantMap &record)
{
    return mCollectionsManager.duplicateCollectionWithInfo(record);
}

int RKLibraryCollections::deleteCollectionForKey(const QString &key)
{
    return mCollectionsManager.deleteCollectionForKey(key);
}

void RKLibraryCollections::removeSearchCollectionForKey(const QString &key)
{
    mCollectionsManager.removeSearchCollectionForKey(key);
}

QString RKLibraryCollections::trashCollectionKey() const
{
    return mCollectionsManager.trashKey();
}

QString RKLibraryCollections::defaultCollectionKey() const
{
    return mCollectionsManager.defaultCollectionKey();
}

QString RKLibraryCollections::collectionKeyForCollectionWithName(const QString &name) const
{
    return mCollectionsManager.collectionKeyForCollectionWithName(name);
}

bool RKLibraryCollections::areDocumentsInTrash()
{
    return mCollectionsManager.areDocumentsInTrash();
}

void RKLibraryCollections::setEnableLazyListing(bool enable)
{
    mCollectionsManager.setEnableLazyListing(enable);
}

int RKLibraryCollections::smartCollectionIsEditedWithInfo(const QVariantMap &info)
{
    const QString key = info.value(kCollectionKey).toString();
    const auto smart = std::dynamic_pointer_cast<RKSmartCollection>(collectionForKey(key));
    if (smart)
        smart->setSmartRules(info.value(kSmartRules).toMap());
    // A search has no row: its rules written would stay behind, rules of no collection.
    if (smart && smart->collectionType() == RKCollection::kSearch)
        return RKDatabaseInterface::kResultDone;
    return mOrganizer.database()->updateSmartCollectionWithInfo(info, key);
}
