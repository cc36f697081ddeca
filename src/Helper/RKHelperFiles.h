#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>

class RKXmlWriter;

// Files and folders the helper makes in the library: every one of them is the user's alone (folders 0700,
// files 0600), whatever the process's umask.
namespace RKHelperFiles {

// The folder and its missing parents; true when it is a folder afterwards. Failures are logged.
[[nodiscard]] bool createFolder(const QString &path);
// The property list written atomically, then narrowed to the user.
[[nodiscard]] bool writePropertyList(const QVariant &value, const QString &path);
// The bytes written atomically, then narrowed to the user.
[[nodiscard]] bool writeFile(const QByteArray &data, const QString &path);
// The bytes a producer hands to its sink, written atomically as they come, then narrowed to the user.
using ByteSink = std::function<bool(const char *data, qsizetype size)>;
[[nodiscard]] bool writeFileFrom(const std::function<bool(const ByteSink &sink)> &produce,
                                 const QString &path);
// Starts the root element of a document XML, with the format version the main application reads.
void startDocumentRoot(RKXmlWriter &writer);
// Narrows a file just written (written true) to the user; answers whether both succeeded.
bool restrict(bool written, const QString &path);

} // namespace RKHelperFiles
