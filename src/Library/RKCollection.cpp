#include "Library/RKCollection.h"

#include "Library/RKDatabaseInterface.h"
#include "Library/RKOrganizerHandler.h"

#include <algorithm>

QString RKCollection::collectionKey() const
{
    std::lock_guard guard(mLock);
    return mCollectionKey;
}

void RKCollection::setCollectionKey(const QString &key)
{
    std::lock_guard guard(mLock);
    mCollectionKey = key;
}

QString RKCollection::collectionName() const
{
    std::lock_guard guard(mLock);
    return mCollectionName;
}

void RKCollection::setCollectionName(const QString &name)
{
    std::lock_guard guard(mLock);
    mCollectionName = name;
}

int32_t RKCollection::collectionType() const
{
    std::lock_guard guard(mLock);
    return mCollectionType;
}

void RKCollection::setCollectionType(int32_t type)
{
    std::lock_guard guard(mLock);
    mCollectionType = type;
}

QStringList RKCollection::documentKeys() const
{
    std::lock_guard guard(mLock);
    return mDocKeyArray;
}

qsizetype RKCollection::numberOfDocuments()
{
    const QVariantMap sortCriteria = RKOrganizerHandler::sharedOrganizerHandler()->sortCriteriaInfo();
    const QString key = collectionKey();
    QStringList keys;
    RKDatabaseInterface::sharedDatabaseInterface()->documentKeysFromCollectionForKey(keys, key, sortCriteria);
    std::lock_guard guard(mLock);
    mDocKeyArray = keys;
    return mDocKeyArray.size();
}

QString RKCollection::documentKeyAtIndex(qsizetype index) const
{
    std::lock_guard guard(mLock);
    return index >= 0 && index < mDocKeyArray.size() ? mDocKeyArray.at(index) : QString();
}

qsizetype RKCollection::indexOfDocumentForKey(const QString &key) const
{
    std::lock_guard guard(mLock);
    return mDocKeyArray.indexOf(key);
}

bool RKCollection::containsDocumentKey(const QString &key) const
{
    std::lock_guard guard(mLock);
    return mDocKeyArray.contains(key);
}

void RKCollection::addDocumentForKey(const QString &key)
{
    // A collection's lock is never held while the database is asked: the database lock comes first.
    if (containsDocumentKey(key))
        return;
    RKDatabaseInterface::sharedDatabaseInterface()->writeDocumentKey(key, collectionKey());
}

void RKCollection::deleteDocumentForKey(const QString &key)
{
    {
        std::lock_guard guard(mLock);
        mDocKeyArray.removeAll(key);
    }
    RKDatabaseInterface::sharedDatabaseInterface()->deleteDocumentKey(key, collectionKey());
}

void RKCollection::deleteDocumentForKeys(const QStringList &keys)
{
    std::lock_guard guard(mLock);
    for (const QString &key : keys)
        mDocKeyArray.removeAll(key);
}

void RKCollection::deleteDocumentAtIndices(const QList<qsizetype> &indices)
{
    QList<qsizetype> sorted = indices;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::lock_guard guard(mLock);
    // From the highest index down, so earlier removals leave the later indexes valid.
    for (const qsizetype index : sorted) {
        if (index >= 0 && index < mDocKeyArray.size())
            mDocKeyArray.removeAt(index);
    }
}

void RKCollection::deleteAllDocuments()
{
    std::lock_guard guard(mLock);
    mDocKeyArray.clear();
}

int RKCollection::updateNameWithNewName(const QString &name)
{
    const int code =
        RKDatabaseInterface::sharedDatabaseInterface()->updateCollectionName(name, collectionKey());
    if (code == RKDatabaseInterface::kResultDone)
        setCollectionName(name);
    return code;
}
