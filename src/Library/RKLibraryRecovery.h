#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class RKOrganizerHandler;

// Mends what a kill, a crash or a full disk left in the library when it opens: half-made packages and
// half copies go, a whole package without a row gets one, and the row of a new document whose package
// never came goes.
class RKLibraryRecovery {
public:
    explicit RKLibraryRecovery(RKOrganizerHandler &organizer) : mOrganizer(organizer) {}

    // What an import or a capture cut short left in the library: half-made packages in the staging folder
    // and half copies beside the packages go, a whole package that has no row gets one (a capture on disk
    // is a capture in the library), and the row of a new document whose package never came goes (a kill or
    // a full disk left it). True when rows were added or removed.
    bool adoptUnlistedPackages();
    // The names of the documents whose rows have no package in the library (an older library's copy that
    // did not bring one over); empty when the rows cannot be read.
    QStringList documentNamesWithoutPackage();
    // Notes (or forgets) a new document's row whose package is not written yet, in the settings, so that
    // the note outlives a kill.
    void noteRowAwaitingPackage(const QString &key, bool awaiting);
    // Removes the noted rows that none of the packages found in the library's folders stands for and whose
    // package is certainly not there, then forgets the notes; true when rows went.
    bool removeRowsOfGonePackages(const QString &library, const QSet<QString> &packageNames);

private:
    RKOrganizerHandler &mOrganizer;
};
