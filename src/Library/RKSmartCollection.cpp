#include "Library/RKSmartCollection.h"

#include "Library/RKDatabaseInterface.h"
#include "Library/RKOrganizerHandler.h"

QVariantMap RKSmartCollection::smartRules() const
{
    std::lock_guard guard(mLock);
    return mSmartRules;
}

void RKSmartCollection::setSmartRules(const QVariantMap &rules)
{
    std::lock_guard guard(mLock);
    mSmartRules = rules;
    mParentCollectionKey = rules.value(QStringLiteral("ParentCollectionKey")).toString();
    // New rules list anew: a search's next letter writes nothing that would move the change counter.
    mPersistentId = -1;
}

QString RKSmartCollection::parentCollectionKey() const
{
    std::lock_guard guard(mLock);
    return mParentCollectionKey;
}

void RKSmartCollection::resetPersistentId()
{
    std::lock_guard guard(mLock);
    mPersistentId = -1;
}

qsizetype RKSmartCollection::numberOfDocuments()
{
    auto database = RKDatabaseInterface::sharedDatabaseInterface();
    RKOrganizerHandler *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    // What the organizer knows is asked before any lock is taken; then the database lock, then this
    // collection's, the order every caller keeps.
    const QVariantMap sortCriteria = organizer->sortCriteriaInfo();
    const int32_t parentType =
        collectionType() == kSearch ? organizer->collectionTypeForKey(parentCollectionKey()) : 0;
    std::lock_guard databaseGuard(*database);
    std::lock_guard guard(mLock);
    const int32_t persistentId = database->persistentId();
    if (persistentId == mPersistentId)
        return mDocKeyArray.size();
    QStringList keys;
    if (mCollectionType == kSearch) {
        QVariantMap criteria = mSmartRules;
        criteria.insert(QStringLiteral("ParentCollectionType"), parentType);
        database->documentKeysForSearchCriteria(keys, criteria, sortCriteria);
    } else {
        database->documentKeysForSmartRules(keys, mSmartRules, sortCriteria);
        // The result is kept as the collection's members, where searches in it look, but only when it
        // changed: rewriting every row on every count made opening a large library slow. The library's
        // own search goes by the trash flag, so its members are never written.
        if (mCollectionType != kLibrary && keys != mWrittenKeys) {
            if (RKDatabaseInterface::isSuccess(database->writeDocumentKeys(keys, mCollectionKey)))
                mWrittenKeys = keys;
        }
    }
    mDocKeyArray = keys;
    mPersistentId = persistentId;
    return mDocKeyArray.size();
}
