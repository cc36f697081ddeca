#pragma once

#include <QString>

namespace FileManagerServices {

// YES when nothing exists at the path, or when it is a folder that is readable and writable.
bool isAuthenticLibraryPath(const QString &path);

} // namespace FileManagerServices
