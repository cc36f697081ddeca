#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

class RKDocument;
class RKOrganizerHandler;

// Renames documents, package and row together, with a journal that lets the next start finish a rename a
// crash cut short.
class RKDocumentRenamer {
public:
    explicit RKDocumentRenamer(RKOrganizerHandler &organizer) : mOrganizer(organizer) {}

    enum RenameResult {
        kRenamed = 0,
        kNameExists = 1,
        kNameEmpty = 2,
        kNameForbidden = 3,
        kRenameFailed = 4
    };
    // One of RenameResult.
    int renameDocument(const std::shared_ptr<RKDocument> &document, const QString &name);
    void notifyRenameWithInfo(const QVariantMap &info);
    // Finishes a rename that a crash interrupted, so the row names the package that exists.
    void recoverInterruptedRename();

private:
    QString renameJournalPath() const;

    RKOrganizerHandler &mOrganizer;
};
