#include "Global Declarations/RKRegistrations.h"

#include <QMutex>
#include <QRecursiveMutex>

namespace RKRegistrations {

void ensureRegistered()
{
    // Recursive: a registration may itself ask a registry, which lands here again while the first
    // run is still going (and must not wait for itself or start a second run).
    static QRecursiveMutex mutex;
    static bool started = false;
    QMutexLocker locker(&mutex);
    if (started)
        return;
    started = true;
    ravikRegisterLinkedFolders();
}

} // namespace RKRegistrations
