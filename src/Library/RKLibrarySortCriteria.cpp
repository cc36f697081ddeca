/*
 * Keeps the sort order and field in a map guarded by mSortLock and moves them to and from the user
 * settings. Loading and saving are separate calls: an update changes only the map and has the
 * smart collections refreshed, so it reaches the settings with the next saveSortCriteriaInfo.
 */
#include "Library/RKLibrarySortCriteria.h"

#include "Library/RKCollectionsManager.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

} // namespace

RKLibrarySortCriteria::RKLibrarySortCriteria(RKOrganizerHandler &organizer)
    : mOrganizer(organizer), mSortCriteriaInfo{{kSortOrderKey, 26}, {kSortFieldKey, 0}}
{
}

QVariantMap RKLibrarySortCriteria::sortCriteriaInfo() const
{
    std::lock_guard guard(mSortLock);
    return mSortCriteriaInfo;
}

void RKLibrarySortCriteria::loadSortCriteriaInfo()
{
    const QVariant order = defaults().objectForKey(kSortOrderKey);
    const QVariant field = defaults().objectForKey(kSortFieldKey);
    std::lock_guard guard(mSortLock);
    // A key the settings lack keeps its present value: on a first start, 26 for the order and 0
    // for the field.
    if (order.isValid())
        mSortCriteriaInfo.insert(kSortOrderKey, order.toInt());
    if (field.isValid())
        mSortCriteriaInfo.insert(kSortFieldKey, field.toInt());
}

void RKLibrarySortCriteria::saveSortCriteriaInfo()
{
    const QVariantMap criteria = sortCriteriaInfo();
    defaults().setObject(criteria.value(kSortOrderKey), kSortOrderKey);
    defaults().setObject(criteria.value(kSortFieldKey), kSortFieldKey);
}

void RKLibrarySortCriteria::updateOrderInfoForTag(int tag)
{
    {
        std::lock_guard guard(mSortLock);
        mSortCriteriaInfo.insert(kSortOrderKey, tag);
    }
    // Called after the lock is released: mSortLock is not recursive, so a collection reading
    // sortCriteriaInfo from here would deadlock.
    mOrganizer.collectionsManager().updateSmartCollectionsPersistentId();
}

void RKLibrarySortCriteria::updateFieldInfoForTag(int tag)
{
    {
        std::lock_guard guard(mSortLock);
        mSortCriteriaInfo.insert(kSortFieldKey, tag);
    }
    mOrganizer.collectionsManager().updateSmartCollectionsPersistentId();
}
