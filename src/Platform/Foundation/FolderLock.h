#pragma once

#include <QString>

namespace platform {

// An exclusive advisory lock on a folder, held while this object holds it and let go with it (also when
// the process dies, so a lock nobody holds is what a dead writer left). Other processes' attempts fail
// at once instead of waiting.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock() { unlock(); }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Lets go of any folder held, then takes this one; false when it is missing or another holder has it.
    bool tryLock(const QString &folder);
    void unlock();
    bool isLocked() const { return mDescriptor >= 0; }

private:
    int mDescriptor = -1;
};

} // namespace platform
