#include "Global Declarations/FileManagerServices.h"

#include <QFileInfo>

namespace FileManagerServices {

bool isAuthenticLibraryPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    return info.isDir() && info.isReadable() && info.isWritable();
}

} // namespace FileManagerServices
