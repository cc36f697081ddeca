#include "Library/RKCollectionsManager.h"

#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKSmartCollection.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

QString untitledName()
{
    return platform::localized(QStringLiteral("untitled"));
}

std::shared_ptr<RKDatabaseInterface> database()
{
    return RKDatabaseInterface::sharedDatabaseInterface();
}

} // namespace

std::shared_ptr<RKCollection> RKCollectionsManager::buildCollectionFromInfo(const QVariantMap &record)
{
    const int type = record.value(kCollectionType).toInt();
    std::shared_ptr<RKCollection> collection;
    switch (type) {
    case RKCollection::kLibrary:
    case RKCollection::kTrash:
    case RKCollection::kSmart:
    case RKCollection::kSearch: {
        auto smart = std::make_shared<RKSmartCollection>();
        smart->setSmartRules(record.value(kSmartRules).toMap());
        collection = smart;
        break;
    }
    case RKCollection::kPlain:
        collection = std::make_shared<RKCollection>();
        break;
    default:
        return nullptr;
    }
    collection->setCollectionName(record.value(kCollectionName).toString());
    collection->setCollectionType(type);
    collection->setCollectionKey(record.value(kCollectionKey).toString());
    return collection;
}

void RKCollectionsManager::enterCollection(const std::shared_ptr<RKCollection> &collection)
{
    const QString key = collection->collectionKey();
    if (!mCollectionList.count(key))
        mCollectionListKeys.append(key);
    mCollectionList[key] = collection;
}

bool RKCollectionsManager::loadCollections()
{
    QVariantList records;
    database()->loadCollectionsIntoArray(records);
    std::lock_guard guard(mLock);
    for (const QVariant &entry : records) {
        const QVariantMap record = entry.toMap();
        const auto collection = buildCollectionFromInfo(record);
        if (!collection)
            continue;
        enterCollection(collection);
        const int type = collection->collectionType();
        if (type & RKCollection::kTrash)
            mLibraryCollectionKeys.insert(kTrashCollectionKey, collection->collectionKey());
        else if (type & RKCollection::kLibrary)
            mLibraryCollectionKeys.insert(kAllImagesCollectionKey, collection->collectionKey());
        else if (type & RKCollection::kPlain)
            updateNamesDictionaryWithName(collection->collectionName(), 0);
    }
    return !records.isEmpty();
}

void RKCollectionsManager::buildInformationFromCollection(const std::shared_ptr<RKCollection> &collection,
                                                          QVariantMap &record)
{
    if (!collection)
        return;
    record.insert(kCollectionKey, collection->collectionKey());
    record.insert(kCollectionName, collection->collectionName());
    record.insert(kCollectionType, collection->collectionType());
    if (collection->collectionType() != RKCollection::kSmart)
        return;
    if (const auto smart = std::dynamic_pointer_cast<RKSmartCollection>(collection))
        record.insert(kSmartRules, smart->smartRules());
    if (enableLazyListing() &&
        !platform::UserDefaults::standardUserDefaults().objectForKey(kDisplayedSmartCollectionsKey).isValid())
        record.insert(kDocumentCount, qlonglong(collection->numberOfDocuments()));
}

void RKCollectionsManager::collectionListForDisplay(QVariantList &records)
{
    std::vector<std::shared_ptr<RKCollection>> collections;
    {
        std::lock_guard guard(mLock);
        for (const QString &key : std::as_const(mCollectionListKeys)) {
            if (const auto found = mCollectionList.find(key); found != mCollectionList.end())
                collections.push_back(found->second);
        }
    }
    for (const auto &collection : collections) {
        QVariantMap record;
        buildInformationFromCollection(collection, record);
        records.append(record);
    }
}

void RKCollectionsManager::addCollection(const std::shared_ptr<RKCollection> &collection)
{
    if (!collection)
        return;
    std::lock_guard guard(mLock);
    mCollectionList[collection->collectionKey()] = collection;
}

int RKCollectionsManager::createCollectionWithInfo(QVariantMap &record)
{
    std::lock_guard guard(mLock);
    if (!record.contains(kCollectionName)) {
        const QString name = generateUniqueNameForCollection();
        record.insert(kCollectionName, name);
        updateNamesDictionaryWithName(name, 0);
    }
    int code = RKDatabaseInterface::kResultOK;
    if (record.value(kCollectionType).toInt() == RKCollection::kSearch) {
        // Searches live in memory only: a key, no row.
        database()->generateCollectionKeyForInfo(record);
    } else {
        code = database()->addCollectionWithInfo(record);
        if (!RKDatabaseInterface::isSuccess(code))
            return code;
    }
    if (const auto collection = buildCollectionFromInfo(record))
        enterCollection(collection);
    return code;
}

int RKCollectionsManager::renameCollectionWithInfo(const QVariantMap &record)
{
    std::lock_guard guard(mLock);
    const auto collection = collectionForKey(record.value(kCollectionKey).toString());
    if (!collection)
        return RKDatabaseInterface::kResultMisuse;
    const QString name = record.value(kCollectionName).toString();
    if (collection->collectionType() == RKCollection::kPlain) {
        updateNamesDictionaryWithName(collection->collectionName(), 1);
        updateNamesDictionaryWithName(name, 0);
    }
    return collection->updateNameWithNewName(name);
}

int RKCollectionsManager::duplicateCollectionWithInfo(QVariantMap &record)
{
    std::lock_guard guard(mLock);
    const auto collection = collectionForKey(record.value(kCollectionKey).toString());
    if (!collection)
        return RKDatabaseInterface::kResultMisuse;
    buildInformationFromCollection(collection, record);
    record.remove(kCollectionKey);
    record.remove(kDocumentCount);
    return createCollectionWithInfo(record);
}

int RKCollectionsManager::deleteCollectionForKey(const QString &key)
{
    std::lock_guard guard(mLock);
    const auto collection = collectionForKey(key);
    if (!collection)
        return RKDatabaseInterface::kResultOK;
    const int code = database()->deleteCollectionForKey(key);
    if (code != RKDatabaseInterface::kResultDone)
        return code;
    if (collection->collectionType() == RKCollection::kPlain)
        updateNamesDictionaryWithName(collection->collectionName(), 1);
    mCollectionList.erase(key);
    mCollectionListKeys.removeAll(key);
    return code;
}

void RKCollectionsManager::removeSearchCollectionForKey(const QString &key)
{
    std::lock_guard guard(mLock);
    const auto collection = collectionForKey(key);
    if (!collection || collection->collectionType() != RKCollection::kSearch)
        return;
    mCollectionList.erase(key);
    mCollectionListKeys.removeAll(key);
}

std::shared_ptr<RKCollection> RKCollectionsManager::collectionForKey(const QString &key) const
{
    std::lock_guard guard(mLock);
    const auto found = mCollectionList.find(key);
    return found == mCollectionList.end() ? nullptr : found->second;
}

QString RKCollectionsManager::collectionKeyForCollectionWithName(const QString &name) const
{
    std::lock_guard guard(mLock);
    for (const QString &key : mCollectionListKeys) {
        const auto found = mCollectionList.find(key);
        if (found != mCollectionList.end() && found->second->collectionName() == name)
            return key;
    }
    return {};
}

qsizetype RKCollectionsManager::numberOfCollections() const
{
    std::lock_guard guard(mLock);
    return qsizetype(mCollectionList.size());
}

qsizetype RKCollectionsManager::numberOfDocumentsFromCollectionForKey(const QString &key)
{
    const auto collection = collectionForKey(key);
    return collection ? collection->numberOfDocuments() : 0;
}

QString RKCollectionsManager::trashKey() const
{
    std::lock_guard guard(mLock);
    return mLibraryCollectionKeys.value(kTrashCollectionKey).toString();
}

QString RKCollectionsManager::defaultCollectionKey() const
{
    std::lock_guard guard(mLock);
    return mLibraryCollectionKeys.value(kAllImagesCollectionKey).toString();
}

std::shared_ptr<RKCollection> RKCollectionsManager::trashCollection() const
{
    return collectionForKey(trashKey());
}

QStringList RKCollectionsManager::documentKeysFromTrashCollection() const
{
    const auto trash = trashCollection();
    return trash ? trash->documentKeys() : QStringList();
}

bool RKCollectionsManager::areDocumentsInTrash()
{
    const auto trash = trashCollection();
    return trash && trash->numberOfDocuments() > 0;
}

void RKCollectionsManager::emptyTrashCollection()
{
    if (const auto trash = trashCollection())
        trash->deleteAllDocuments();
}

void RKCollectionsManager::emptySelectedTrashCollectionForKeys(const QStringList &keys)
{
    if (const auto trash = trashCollection())
        trash->deleteDocumentForKeys(keys);
}

int RKCollectionsManager::restoreToOriginal()
{
    const auto trash = trashCollection();
    if (!trash)
        return RKDatabaseInterface::kResultDone;
    const QStringList keys = trash->documentKeys();
    if (keys.isEmpty())
        return RKDatabaseInterface::kResultDone;
    const int code = database()->writeDocumentState(false, keys);
    if (code == RKDatabaseInterface::kResultDone)
        trash->deleteAllDocuments();
    return code;
}

int RKCollectionsManager::restoreSToOriginalelectedDocumentsWithKeys(const QStringList &keys)
{
    const int code = database()->writeDocumentState(false, keys);
    if (code == RKDatabaseInterface::kResultDone) {
        if (const auto trash = trashCollection())
            trash->deleteDocumentForKeys(keys);
    }
    return code;
}

QString RKCollectionsManager::generateUniqueNameForCollection() const
{
    std::lock_guard guard(mLock);
    const QString base = untitledName();
    QString candidate = base;
    for (int suffix = 1; mCollectionNamesDictionary.contains(candidate);)
        candidate = QStringLiteral("%1 %2").arg(base).arg(++suffix);
    return candidate;
}

void RKCollectionsManager::updateNamesDictionaryWithName(const QString &name, int option)
{
    std::lock_guard guard(mLock);
    if (option == 1)
        mCollectionNamesDictionary.remove(name);
    else if (option == 0 && name.startsWith(untitledName()))
        mCollectionNamesDictionary.insert(name);
}

void RKCollectionsManager::updateSmartCollectionsPersistentId()
{
    std::lock_guard guard(mLock);
    for (const auto &[key, collection] : mCollectionList) {
        if (const auto smart = std::dynamic_pointer_cast<RKSmartCollection>(collection))
            smart->resetPersistentId();
    }
}

bool RKCollectionsManager::enableLazyListing() const
{
    std::lock_guard guard(mLock);
    return mEnableLazyListing;
}

void RKCollectionsManager::setEnableLazyListing(bool enable)
{
    std::lock_guard guard(mLock);
    mEnableLazyListing = enable;
}

void RKCollectionsManager::reset()
{
    std::lock_guard guard(mLock);
    mCollectionList.clear();
    mCollectionListKeys.clear();
    mCollectionNamesDictionary.clear();
    mLibraryCollectionKeys.clear();
}
