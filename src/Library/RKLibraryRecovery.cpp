#include "Library/RKLibraryRecovery.h"
#include "Library/RKOrganizerRoles.h"

#include "Document/RKDocumentKeys.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKDocumentRecord.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <optional>
#include <utility>
#include <vector>

namespace {

// What the library looked like when every package in it was last found listed: its database file, its two
// folders' last changes and its number of rows. Each way a package comes or a row goes changes one of them
// (a package moved in changes its folder, a row deleted the count, a database restored or rebuilt the file).
const QString kListedPackagesStateKey = QStringLiteral("ListedPackagesState");
// The keys of new documents' rows whose package was not written yet.
const QString kRowsAwaitingPackagesKey = QStringLiteral("RowsAwaitingPackages");
// A folder changed within this many seconds of the look is not taken as settled: a change right after the
// look could carry the same time on a file system that keeps times coarsely.
constexpr qint64 kSettledSeconds = 10;

struct LibraryState {
    QVariantMap recorded;
    bool settled = true;
};

LibraryState libraryState(const QString &library, qint64 rows)
{
    LibraryState state;
    state.recorded.insert(QStringLiteral("Library"), library);
    state.recorded.insert(QStringLiteral("Rows"), rows);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (const std::optional<platform::FileStatus> database =
            platform::fileStatus(RKDatabaseBuilder::databasePath(library)))
        state.recorded.insert(QStringLiteral("Database"),
                              QStringLiteral("%1:%2").arg(database->device).arg(database->inode));
    for (const QString &name : {kLibraryImagesFolder, kLibraryVideosFolder}) {
        const std::optional<platform::FileStatus> folder = platform::fileStatus(library + u'/' + name);
        if (!folder)
            continue;
        state.recorded.insert(
            name, QStringLiteral("%1.%2").arg(folder->modifiedSeconds).arg(folder->modifiedNanoseconds));
        if (now - folder->modifiedSeconds < kSettledSeconds)
            state.settled = false;
    }
    return state;
}

// What a package copy cut short leaves beside its place: ".<package>.partial-<tag>" (the copy being written)
// or ".<package>.old-<tag>" (the package it replaces, moved aside).
struct AsideCopy {
    QString package;
    bool replaced = false;
};

std::optional<AsideCopy> asideCopy(const QString &entry)
{
    if (!entry.startsWith(u'.'))
        return std::nullopt;
    for (const auto &[marker, replaced] :
         {std::pair{QStringLiteral(".partial-"), false}, std::pair{QStringLiteral(".old-"), true}}) {
        const qsizetype at = entry.lastIndexOf(marker);
        if (at <= 1)
            continue;
        const QString package = entry.mid(1, at - 1);
        if (QFileInfo(package).suffix() != kDocumentExtension || package.contains(u'/'))
            continue;
        return AsideCopy{package, replaced};
    }
    return std::nullopt;
}

} // namespace

bool RKLibraryRecovery::adoptUnlistedPackages()
{
    const QString library = mOrganizer.libraryFolder();
    if (library.isEmpty() || !QFileInfo(library).isDir())
        return false;
    // Half-made packages of an import that was cut short: nothing of them was ever listed.
    const QString staging = library + u'/' + kImportStagingFolder;
    if (QFileInfo::exists(staging) && !QDir(staging).removeRecursively())
        qCWarning(lcOrganizer) << "cannot clear the import staging folder" << staging;

    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    const std::optional<qint64> rows = mOrganizer.database()->documentRowCount();
    if (!rows)
        return false;
    const LibraryState before = libraryState(library, *rows);
    // Nothing came in or went since every package was last found listed: no need to look at each one.
    if (defaults.objectForKey(kListedPackagesStateKey).toMap() == before.recorded)
        return false;

    // The packages first, then which of them have no row: most looks find few or none to ask about.
    struct Package {
        QString folder, entry, name;
    };
    std::vector<Package> packages;
    QSet<QString> names;
    for (const QString &name : {kLibraryImagesFolder, kLibraryVideosFolder}) {
        const QString folder = library + u'/' + name + u'/';
        // Names only, unsorted: a large library's folders are read without a look at each entry's file.
        QDirIterator entries(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            const QString entry = entries.nextFileInfo().fileName();
            // A removal cut short: the package was renamed out of the way after its row had gone.
            if (entry.startsWith(QStringLiteral(".removing-"))) {
                QDir(folder + entry).removeRecursively();
                continue;
            }
            // A copy cut short: the half-written copy goes, and a package moved aside to be replaced comes
            // back when nothing took its place.
            if (const std::optional<AsideCopy> aside = asideCopy(entry)) {
                const QString path = folder + entry;
                if (aside->replaced && !QFileInfo::exists(folder + aside->package) &&
                    QDir().rename(path, folder + aside->package)) {
                    qCInfo(lcOrganizer) << "the package" << aside->package << "is back from a copy cut short";
                    const QString name = QFileInfo(aside->package).completeBaseName();
                    if (!names.contains(name)) {
                        packages.push_back({folder, aside->package, name});
                        names.insert(name);
                    }
                } else if (!QDir(path).removeRecursively() && !QFile::remove(path)) {
                    qCWarning(lcOrganizer) << "cannot remove the copy cut short" << path;
                }
                continue;
            }
            const qsizetype dot = entry.lastIndexOf(u'.');
            if (dot <= 0 || QStringView(entry).mid(dot + 1) != kDocumentExtension)
                continue;
            // A package brought back above may be listed again by the look.
            if (names.contains(entry.left(dot)))
                continue;
            packages.push_back({folder, entry, entry.left(dot)});
            names.insert(packages.back().name);
        }
    }
    const std::optional<QSet<QString>> unlisted = mOrganizer.database()->unlistedDocumentNames(names);
    if (!unlisted)
        return false;
    const bool removed = removeRowsOfGonePackages(library, names);
    QVariantList records;
    for (const Package &package : packages) {
        if (!unlisted->contains(package.name))
            continue;
        if (std::optional<QVariantMap> record =
                RKDatabaseBuilder::recordForPackage(package.folder, package.entry)) {
            qCInfo(lcOrganizer) << "the package" << package.entry << "had no row; it is listed again";
            records.append(*record);
        }
    }
    if (!records.isEmpty()) {
        const int code = mOrganizer.database()->writePackageRows(records);
        if (!RKDatabaseInterface::isSuccess(code)) {
            qCWarning(lcOrganizer) << "the rows of packages found without one were not written:" << code;
            return false;
        }
    }
    // Recorded only when the folders had settled before the look and did not change during it.
    const std::optional<qint64> rowsAfter = mOrganizer.database()->documentRowCount();
    if (rowsAfter) {
        const LibraryState after = libraryState(library, *rowsAfter);
        const bool sameFolders =
            before.recorded.value(kLibraryImagesFolder) == after.recorded.value(kLibraryImagesFolder) &&
            before.recorded.value(kLibraryVideosFolder) == after.recorded.value(kLibraryVideosFolder);
        if (before.settled && sameFolders)
            defaults.setObject(after.recorded, kListedPackagesStateKey);
        else
            defaults.removeObjectForKey(kListedPackagesStateKey);
    }
    return removed || !records.isEmpty();
}

void RKLibraryRecovery::noteRowAwaitingPackage(const QString &key, bool awaiting)
{
    if (key.isEmpty())
        return;
    std::lock_guard guard(mOrganizer.lock());
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    QStringList keys = defaults.objectForKey(kRowsAwaitingPackagesKey).toStringList();
    if (awaiting == keys.contains(key))
        return;
    if (awaiting)
        keys.append(key);
    else
        keys.removeAll(key);
    if (keys.isEmpty())
        defaults.removeObjectForKey(kRowsAwaitingPackagesKey);
    else
        defaults.setObject(keys, kRowsAwaitingPackagesKey);
    // On the disk before the package is written: a kill in between still finds the note.
    if (awaiting)
        defaults.synchronize();
}

bool RKLibraryRecovery::removeRowsOfGonePackages(const QString &library, const QSet<QString> &packageNames)
{
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    const QStringList awaiting = defaults.objectForKey(kRowsAwaitingPackagesKey).toStringList();
    if (awaiting.isEmpty())
        return false;
    // Only folders that were there and could be read say what is gone: a missing or unreadable folder
    // (a disk not mounted, a permission changed) says nothing, and the notes wait for a later open.
    for (const QString &name : {kLibraryImagesFolder, kLibraryVideosFolder}) {
        const QFileInfo folder(library + u'/' + name);
        if (!folder.isDir() || !folder.isReadable() || !folder.isExecutable())
            return false;
    }
    const auto gone = [&library](const QString &name) {
        if (name.isEmpty() || name.contains(u'/') || name == QStringLiteral(".") ||
            name == QStringLiteral(".."))
            return false;
        for (const QString &folder : {kLibraryImagesFolder, kLibraryVideosFolder}) {
            bool missing = false;
            const QString path = QStringLiteral("%1/%2/%3.%4").arg(library, folder, name, kDocumentExtension);
            // Anything but "no such file" (a package there but unreadable, an error of the disk) keeps it.
            if (platform::fileStatus(path, false, &missing) || !missing)
                return false;
        }
        return true;
    };
    QStringList keys;
    for (const QString &key : awaiting) {
        QVariantMap row;
        if (!mOrganizer.database()->readDocumentInfo(row, key))
            continue;
        const QString name = row.value(kDocumentName).toString();
        if (!packageNames.contains(name) && gone(name)) {
            qCInfo(lcOrganizer) << "the package of the new document" << name << "never came; its row goes";
            keys.append(key);
        }
    }
    if (!keys.isEmpty()) {
        const int code = mOrganizer.database()->deleteDocuments(keys);
        if (!RKDatabaseInterface::isSuccess(code)) {
            qCWarning(lcOrganizer) << "the rows of packages that never came were not removed:" << code;
            return false;
        }
    }
    defaults.removeObjectForKey(kRowsAwaitingPackagesKey);
    defaults.synchronize();
    return !keys.isEmpty();
}

QStringList RKLibraryRecovery::documentNamesWithoutPackage()
{
    const QString library = mOrganizer.libraryFolder();
    QList<RKDocumentRecord> records;
    if (library.isEmpty() || !mOrganizer.database()->readDocumentInfos(records))
        return {};
    QStringList missing;
    for (const RKDocumentRecord &record : std::as_const(records)) {
        const QString folder =
            record.mediaType == kDocumentMediaTypeImage ? kLibraryImagesFolder : kLibraryVideosFolder;
        if (!QFileInfo(QStringLiteral("%1/%2/%3.%4").arg(library, folder, record.name, kDocumentExtension))
                 .isDir())
            missing.append(record.name);
    }
    return missing;
}
