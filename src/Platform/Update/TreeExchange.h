#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

namespace platform {

// A new, empty folder of mode 0700 beside path (in the same folder, so on the same file system), named
// after it with a random ending; empty with the error filled in when none can be made there.
QString makeSiblingFolder(const QString &path, const QString &tag, Error *error = nullptr);

// Swaps the two paths in one step of the file system: each name then holds what the other held, and at no
// moment is either missing. Both must exist on the same file system.
bool exchangePaths(const QString &first, const QString &second, Error *error = nullptr);

} // namespace platform
