#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// File operations on document packages. Every member is replaced atomically, so a crash or a full disk in
// the middle of a save leaves the previous version of that member readable.
namespace RKPackageFiles {

// Writes the file through a temporary file beside it that is renamed over it when complete.
[[nodiscard]] bool writeFileAtomically(const QByteArray &data, const QString &path);

// The package folder with its intermediate folders; true when it exists afterwards.
[[nodiscard]] bool createPackageFolder(const QString &path);

// The entries of a folder in the fixed order readers take "the first" from (by name, hidden entries
// included); empty when the folder cannot be listed.
QStringList folderEntries(const QString &folder);

// Room the package's names leave for what is added to them: an extension (".ravik", ".webarchive")
// and a copy number.
inline constexpr qsizetype kNameRoomForSuffix = 32;

// A file name for a name that comes from outside (a page title, a document name), by the one safe-name
// rule, leaving room for a suffix; an empty name is replaced by the fallback.
QString safeFileName(const QString &name, const QString &fallback = QStringLiteral("Untitled"));

// Copies a file or a folder tree to destination, replacing whatever is there only once the new copy is
// complete; on failure the destination keeps what it held.
[[nodiscard]] bool replaceItemWithCopy(const QString &source, const QString &destination);

} // namespace RKPackageFiles
