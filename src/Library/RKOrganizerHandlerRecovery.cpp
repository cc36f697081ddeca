/*
 * Finds packages in the library's image and video folders that have no database row and lists them
 * again. Leftovers of an interrupted import are cleared first, then both folders are checked
 * against the names already listed. The records found are written together at the end. True comes
 * back only when that write succeeds, so false covers both nothing to adopt and a failure.
 */
#include "Document/RKDocumentKeys.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcOrganizer)

bool RKOrganizerHandler::adoptUnlistedPackages()
{
    const QString library = libraryFolder();
    if (library.isEmpty() || !QFileInfo(library).isDir())
        return false;
    // Half-made packages of an import that was cut short: nothing of them was ever listed.
    const QString staging = library + u'/' + kImportStagingFolder;
    if (QFileInfo::exists(staging) && !QDir(staging).removeRecursively())
        qCWarning(lcOrganizer) << "cannot clear the import staging folder" << staging;

    // Without the names every package would look unlisted, so a failed read ends the call before
    // any row is written.
    const std::optional<QSet<QString>> listed = database()->readAllDocumentNames();
    if (!listed)
        return false;
    QVariantList records;
    for (const QString &name : {kLibraryImagesFolder, kLibraryVideosFolder}) {
        const QString folder = library + u'/' + name + u'/';
        // Hidden entries are asked for because on Unix a leading dot hides a name, and the
        // .removing- folders would be missed.
        const QStringList entries =
            QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &entry : entries) {
            // A removal cut short: the package was renamed out of the way after its row had gone.
            if (entry.startsWith(QStringLiteral(".removing-"))) {
                QDir(folder + entry).removeRecursively();
                continue;
            }
            // Only the last suffix is cut for the lookup: a package named a.b plus the document
            // extension is compared as a.b.
            if (QFileInfo(entry).suffix() != kDocumentExtension ||
                listed->contains(QFileInfo(entry).completeBaseName()))
                continue;
            if (std::optional<QVariantMap> record = RKDatabaseBuilder::recordForPackage(folder, entry)) {
                qCInfo(lcOrganizer) << "the package" << entry << "had no row; it is listed again";
                records.append(*record);
            }
        }
    }
    if (records.isEmpty())
        return false;
    const int code = database()->writeDocuments(records);
    if (!RKDatabaseInterface::isSuccess(code)) {
        qCWarning(lcOrganizer) << "the rows of packages found without one were not written:" << code;
        return false;
    }
    return true;
}
