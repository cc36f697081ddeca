/*
 * Writes, lists, copies and replaces files and folders, with failed writes and copies reported by
 * a false result and a log line. No state is kept between calls. Replacing is the involved part: a
 * full copy is made under a hidden name beside the destination, the old item is moved aside, the
 * copy is renamed into place, and the old item is moved back if that last step fails.
 */
#include "Document/RKPackageFiles.h"

#include "Platform/Foundation/DeferredWrites.h"
#include "Platform/Foundation/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>

Q_LOGGING_CATEGORY(lcPackageFiles, "ravik.document.files")

namespace RKPackageFiles {

bool writeFileAtomically(const QByteArray &data, const QString &path)
{
    QString reason;
    if (!platform::writeFileAtomically(data, path, &reason)) {
        qCWarning(lcPackageFiles) << "Cannot write" << path << ":" << reason;
        return false;
    }
    return true;
}

bool createPackageFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkpath(path)) {
        qCWarning(lcPackageFiles) << "Cannot create the package folder" << path;
        return false;
    }
    return true;
}

QStringList folderEntries(const QString &folder)
{
    // Hidden and system entries are listed too, so that a recursive copy does not miss them.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QString safeFileName(const QString &name, const QString &fallback)
{
    const QString safe = platform::safeFileName(name, kNameRoomForSuffix);
    return safe.isEmpty() ? fallback : safe;
}

namespace {

bool copyRecursively(const QString &source, const QString &destination)
{
    const QFileInfo info(source);
    if (info.isSymLink()) {
        // A link inside a package could point anywhere; a copy keeps only the package's own files.
        return true;
    }
    // QFile::copy does not overwrite, so a file already at the destination makes the copy fail.
    if (!info.isDir())
        return QFile::copy(source, destination);
    if (!QDir().mkpath(destination))
        return false;
    for (const QString &entry : folderEntries(source)) {
        if (!copyRecursively(source + QLatin1Char('/') + entry, destination + QLatin1Char('/') + entry))
            return false;
    }
    return true;
}

bool removeItem(const QString &path)
{
    const QFileInfo info(path);
    // isDir follows links. Without the second test a link to a folder would have its target's
    // contents deleted instead of the link itself.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

bool exists(const QString &path)
{
    // For a link whose target is gone, exists says false although the name is taken; the second
    // test catches that.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

} // namespace

bool replaceItemWithCopy(const QString &source, const QString &destination)
{
    if (!QFileInfo(source).exists()) {
        qCWarning(lcPackageFiles) << "Nothing to copy at" << source;
        return false;
    }
    // Twelve hex digits shared by both temporary names. They lie in the destination's own folder,
    // so the renames below need not cross file systems.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QFileInfo target(destination);
    const QString partial =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".partial-") + tag;
    if (!copyRecursively(source, partial)) {
        qCWarning(lcPackageFiles) << "Cannot copy" << source << "to" << destination;
        removeItem(partial);
        return false;
    }
    QString previous;
    if (exists(destination)) {
        previous =
            target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".old-") + tag;
        // Moved aside and not deleted, so it can come back if the copy cannot take its place.
        if (!QDir().rename(destination, previous)) {
            qCWarning(lcPackageFiles) << "Cannot move the existing" << destination << "aside";
            removeItem(partial);
            return false;
        }
    }
    if (!QDir().rename(partial, destination)) {
        qCWarning(lcPackageFiles) << "Cannot put the copy in place at" << destination;
        if (!previous.isEmpty())
            QDir().rename(previous, destination);
        removeItem(partial);
        return false;
    }
    // The new copy is already in place, so a leftover of the old item is logged and does not fail
    // the call.
    if (!previous.isEmpty() && !removeItem(previous))
        qCWarning(lcPackageFiles) << "Cannot remove the replaced" << previous;
    return true;
}

} // namespace RKPackageFiles
