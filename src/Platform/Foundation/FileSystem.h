#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

inline const QString kPOSIXErrorDomain = QStringLiteral("NSPOSIXErrorDomain");

// Questions to and changes of the file system that Qt does not answer: free space, write access as the
// kernel decides it, tags, and exact permission modes. Failures come back as an error in the POSIX
// domain, with the system's text and the path.

// A folder (or a link to one) is at path.
bool isFolder(const QString &path);

// Bytes an unprivileged user may still write on the volume holding path; nothing when the volume
// cannot be asked (error says why).
std::optional<qint64> availableDiskSpace(const QString &path, Error *error = nullptr);

// The calling user may write to path (the kernel's own check, so ACLs and read-only mounts count).
bool isWritablePath(const QString &path);

// Stores the tags on the file, in the desktop's "user.xdg.tags" attribute (comma-separated).
bool setFileTags(const QString &path, const QStringList &tags, Error *error = nullptr);

// Creates the file when it is missing, with exactly mode as its permission bits, and sets mode on it
// either way (the process's umask does not narrow it).
bool createFileWithMode(const QString &path, int mode, Error *error = nullptr);
// Sets the permission bits of an existing file or folder.
bool setPathMode(const QString &path, int mode, Error *error = nullptr);
// Makes every missing folder of path; folders it makes get intermediateMode, the last one mode (also when
// it was there already). A file in the way is an error: EEXIST for the last component, ENOTDIR above it.
// Errors name the whole path.
bool createFolderPath(const QString &path, int mode, int intermediateMode, Error *error = nullptr);

} // namespace platform
