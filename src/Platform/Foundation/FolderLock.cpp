#include "Platform/Foundation/FolderLock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

bool FolderLock::tryLock(const QString &folder)
{
    unlock();
    mDescriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mDescriptor >= 0 && ::flock(mDescriptor, LOCK_EX | LOCK_NB) == 0)
        return true;
    unlock();
    return false;
}

void FolderLock::unlock()
{
    if (mDescriptor >= 0)
        ::close(mDescriptor);
    mDescriptor = -1;
}

} // namespace platform
