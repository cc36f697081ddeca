#pragma once

#include "Platform/Foundation/Error.h"

#include <QIODevice>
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

// What the file system records of a file: which file it is, its owner, kind, permission bits and last change.
struct FileStatus {
    quint64 device = 0;
    quint64 inode = 0;
    uint ownerId = 0;
    bool isFolder = false;
    bool isRegularFile = false;
    // The permission bits (as in chmod).
    int mode = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
};
// The status of path itself (a link is not followed when followLinks is false); nothing when it cannot be
// read, and then missing says whether that is because nothing is there.
std::optional<FileStatus> fileStatus(const QString &path, bool followLinks = true, bool *missing = nullptr);
// The user this program runs as.
uint currentUserId();

// Bytes an unprivileged user may still write on the volume holding path; nothing when the volume
// cannot be asked (error says why).
std::optional<qint64> availableDiskSpace(const QString &path, Error *error = nullptr);

// The calling user may write to path (the kernel's own check, so ACLs and read-only mounts count).
bool isWritablePath(const QString &path);

// Stores the tags on the file, in the desktop's "user.xdg.tags" attribute (comma-separated).
bool setFileTags(const QString &path, const QStringList &tags, Error *error = nullptr);

// The tags in the file's "user.xdg.tags" attribute, in their order; none when it has none or the file
// system keeps no user attributes.
QStringList fileTags(const QString &path);
// A folder of this user's own for temporary files (under the runtime folder, else the cache folder), made
// with mode 0700 and checked to be a real folder owned by the user, never a link; empty with the error
// filled in when no such folder can be had.
QString privateTemporaryFolder(const QString &name, Error *error = nullptr);
// Empties every private temporary folder of this program: what earlier runs left there (copies handed to
// the clipboard, exports). Only for the one instance that runs.
bool clearPrivateTemporaryFolders(Error *error = nullptr);
// Removes everything inside the folder; links are removed themselves, never followed.
bool clearFolder(const QString &path, Error *error = nullptr);
// A path in the folder for a file named after the outside name (made safe) with the extension, with
// " 2", " 3", ... added when the name is taken, so files of equal names never overwrite each other.
QString uniqueFilePath(const QString &folder, const QString &name, const QString &extension);
// Creates an empty file of mode 0600 under the first such name that nothing (not even a dangling link)
// holds, and answers its path; empty with the error filled in when the folder refuses.
QString createUniqueFile(const QString &folder, const QString &name, const QString &extension,
                         Error *error = nullptr);
// The same in this user's private temporary folder of that name (see privateTemporaryFolder).
QString createPrivateTemporaryFile(const QString &folderName, const QString &name, const QString &extension,
                                   Error *error = nullptr);
// Copies the file's bytes into a new file at destination (nothing may be there, not even a link), sharing
// the blocks where the file system can and copying inside the kernel otherwise, with the source's
// permission bits. True once the copy is on the disk (inside a DeferredSyncScope: once written, the flush
// left to the scope's set); a failed copy leaves nothing at destination.
[[nodiscard]] bool copyFile(const QString &source, const QString &destination, Error *error = nullptr);
// A second name for the file (a hard link), or the copy above where the file system cannot link there. Only
// for files that are always replaced whole, never written in place: both names share their bytes.
[[nodiscard]] bool linkOrCopyFile(const QString &source, const QString &destination, Error *error = nullptr);
// Creates the file when it is missing, with exactly mode as its permission bits, and sets mode on it
// either way (the process's umask does not narrow it).
[[nodiscard]] bool createFileWithMode(const QString &path, int mode, Error *error = nullptr);
// Replaces the file at path with data, whole or not at all: the bytes go to a file beside it, of the mode
// the umask gives a new file, which then takes the name. Not forced to the disk (for caches made again at
// need); reason says why it failed.
bool replaceFileUnsynced(const QString &path, const QByteArray &data, QString *reason);
// Sets the permission bits of an existing file or folder.
bool setPathMode(const QString &path, int mode, Error *error = nullptr);
// Makes every missing folder of path; folders it makes get intermediateMode, the last one mode (also when
// it was there already). A file in the way is an error: EEXIST for the last component, ENOTDIR above it.
// Errors name the whole path.
[[nodiscard]] bool createFolderPath(const QString &path, int mode, int intermediateMode,
                                    Error *error = nullptr);

// Writes all of data to device in pieces of at most a megabyte: on this kernel one write of a 14 MB
// picture stalled for up to 150 ms where the same bytes in pieces took at most 11.
[[nodiscard]] bool writeInPieces(QIODevice &device, const char *data, qsizetype size);
[[nodiscard]] inline bool writeInPieces(QIODevice &device, const QByteArray &data)
{
    return writeInPieces(device, data.constData(), data.size());
}

} // namespace platform
