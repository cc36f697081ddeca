#include "Library/RKDocumentRenamer.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKDocumentNaming.h"
#include "Library/RKDocumentRecord.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKOrganizerRoles.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/FileNames.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

using organizer::center;

namespace {

// Written beside the database while a package is renamed; its presence at start means a rename was cut
// short between moving the package and storing its new name.
const QString kRenameJournalFile = QStringLiteral("RenameInProgress.plist");
const QString kJournalOldName = QStringLiteral("OldName");
const QString kJournalNewName = QStringLiteral("NewName");
const QString kJournalFolder = QStringLiteral("Folder");

} // namespace

QString RKDocumentRenamer::renameJournalPath() const
{
    return mOrganizer.libraryFolder() + u'/' + kLibraryDatabaseFolder + u'/' + kRenameJournalFile;
}

int RKDocumentRenamer::renameDocument(const std::shared_ptr<RKDocument> &document, const QString &name)
{
    if (!document)
        return kRenameFailed;
    if (name.isEmpty())
        return kNameEmpty;
    for (const QChar c : name) {
        if (c == u'\n' || c == u'\r' || c == u':' || c == u'/')
            return kNameForbidden;
    }
    // A typed name becomes a package name as it stands, so anything else that cannot be one is refused.
    if (platform::safeFileName(name, kDocumentExtension.size() + 1) != name)
        return kNameForbidden;
    const QString oldPath = document->documentPath();
    const QString oldName = document->documentName();
    const QString folder = QFileInfo(oldPath).absolutePath();
    const QString newPath = RKDocumentNaming::packagePathIn(folder, name);
    if (QFileInfo::exists(newPath))
        return kNameExists;

    // The journal lets the next start finish a rename cut short between the package and the row.
    const QString journal = renameJournalPath();
    // Without it a rename cut short could not be finished, so none is started.
    platform::Error error;
    if (!platform::PropertyList::writeFile(QVariantMap{{kDocumentKey, document->documentKey()},
                                                       {kJournalOldName, oldName},
                                                       {kJournalNewName, name},
                                                       {kJournalFolder, folder}},
                                           journal, &error)) {
        qCWarning(lcOrganizer) << "the rename of" << oldPath
                               << "is not started: its journal cannot be written:"
                               << error.localizedDescription();
        return kRenameFailed;
    }
    const bool moved = document->renameWithName(name, newPath);
    int code = RKDatabaseInterface::kResultMisuse;
    if (moved || !document->documentSaveState())
        code = mOrganizer.database()->updateDocumentName(name, document->documentKey());
    if (code != RKOrganizerHandler::kResultDone) {
        // The row keeps the old name, so the package does too.
        if (moved && !document->renameWithName(oldName, oldPath))
            qCWarning(lcOrganizer) << "the package" << newPath
                                   << "could not be moved back after a failed rename";
        document->setDocumentName(oldName);
        document->setDocumentPath(oldPath);
        QFile::remove(journal);
        return kRenameFailed;
    }
    QFile::remove(journal);
    if (!moved) {
        document->setDocumentName(name);
        document->setDocumentPath(newPath);
    }
    mOrganizer.removeDocumentName(oldName);
    mOrganizer.reserveName(name);
    notifyRenameWithInfo({{kDocumentUpdateState, 4},
                          {kDatabaseErrorState, RKOrganizerHandler::kResultDone},
                          {kDocumentKey, document->documentKey()}});
    return kRenamed;
}

void RKDocumentRenamer::notifyRenameWithInfo(const QVariantMap &info)
{
    center().post(kHistoryUpdatedNotificationKey, &mOrganizer, info);
}

void RKDocumentRenamer::recoverInterruptedRename()
{
    const QString journal = renameJournalPath();
    if (!QFileInfo::exists(journal))
        return;
    const QVariantMap entry = platform::PropertyList::readFile(journal).toMap();
    const QString key = entry.value(kDocumentKey).toString();
    const QString folder = entry.value(kJournalFolder).toString();
    const QString oldName = entry.value(kJournalOldName).toString();
    const QString newName = entry.value(kJournalNewName).toString();
    // Whichever package exists is the one the row must name.
    QString stands;
    if (QFileInfo(RKDocumentNaming::packagePathIn(folder, newName)).isDir())
        stands = newName;
    else if (QFileInfo(RKDocumentNaming::packagePathIn(folder, oldName)).isDir())
        stands = oldName;
    if (!key.isEmpty() && !stands.isEmpty()) {
        RKDocumentRecord row;
        if (mOrganizer.database()->readDocumentInfo(row, key) && row.name != stands) {
            qCWarning(lcOrganizer) << "finishing an interrupted rename of" << key << "to" << stands;
            if (mOrganizer.database()->updateDocumentName(stands, key) != RKOrganizerHandler::kResultDone)
                return;
        }
    }
    QFile::remove(journal);
}
