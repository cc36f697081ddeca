#pragma once

#include <QVariantMap>
#include <mutex>

class RKOrganizerHandler;

// The sort criteria of every list: "SortOrder" (25 ascending) and "SortField", kept in the settings.
class RKLibrarySortCriteria {
public:
    explicit RKLibrarySortCriteria(RKOrganizerHandler &organizer);

    QVariantMap sortCriteriaInfo() const;
    void loadSortCriteriaInfo();
    void saveSortCriteriaInfo();
    // A new order or field: the smart collections list their documents again.
    void updateOrderInfoForTag(int tag);
    void updateFieldInfoForTag(int tag);

private:
    RKOrganizerHandler &mOrganizer;
    mutable std::mutex mSortLock;
    QVariantMap mSortCriteriaInfo;
};
