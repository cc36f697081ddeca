#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

namespace platform {
class UserDefaults;
}

inline const QString kLastAccountKeyCountKey = QStringLiteral("LastAccountKeyCount");

// Hands out the keys that name documents and collections for good: "Document" or "Collection" followed
// by a counter that only grows. The database interface loads and saves the two key counters; the
// changed mark tells it whether a save is due.
//
// Safe to use from several threads: every counter is advanced atomically, so two threads never get the
// same key.
class RKKeyGenerator {
public:
    QString generateDocumentKey();
    QString generateCollectionKey();
    // A plain number for a publishing account, remembered in the settings (the standard ones unless
    // given); it leaves the key counters' changed mark alone.
    QString generateAccountIdKey();
    QString generateAccountIdKey(platform::UserDefaults &defaults);

    int64_t documentKeyCount() const { return mDocumentKeyCount; }
    void setDocumentKeyCount(int64_t count) { mDocumentKeyCount = count; }
    int64_t collectionKeyCount() const { return mCollectionKeyCount; }
    void setCollectionKeyCount(int64_t count) { mCollectionKeyCount = count; }
    int64_t accountIdKeyCount() const { return mAccountIdKeyCount; }
    void setAccountIdKeyCount(int64_t count) { mAccountIdKeyCount = count; }

    bool isKeyCountDirty() const { return mKeyCountIsDirty; }
    // Sets or clears the changed mark of both key counters.
    void setDocumentKeyCountDirty(bool dirty) { mKeyCountIsDirty = dirty; }

private:
    std::atomic<int64_t> mDocumentKeyCount{0};
    std::atomic<int64_t> mCollectionKeyCount{0};
    std::atomic<int64_t> mAccountIdKeyCount{0};
    std::atomic<bool> mKeyCountIsDirty{false};
};
