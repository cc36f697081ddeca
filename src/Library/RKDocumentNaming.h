#pragma once

#include <QSet>
#include <QString>
#include <memory>

class RKDocument;
class RKOrganizerHandler;

// The names of the library's documents and the package paths they give: a new document's name from the
// naming settings, a unique name for an import or a copy, and the index of the names in use. Names from
// outside are reduced to one safe file name: packages always land inside the library's Images or Videos
// folder.
class RKDocumentNaming {
public:
    explicit RKDocumentNaming(RKOrganizerHandler &organizer) : mOrganizer(organizer) {}

    QString libraryFolder() const;
    QString documentNameTimeStampFormat() const;
    QString documentName(const RKDocument *document);
    QString generateUniqueNameForDocumentGivenName(const QString &name);
    QString generateUniqueNameForDuplicateDocument(const QString &name);
    void setDocumentPath(const std::shared_ptr<RKDocument> &document);
    QString newDocumentPath(bool create);
    static QString movieDocumentPath(const QString &packagePath);
    // The package of that name in the folder.
    static QString packagePathIn(const QString &folder, const QString &name);
    static bool isCharacterValid(const QString &text);
    // Frees a name (permanent deletion, rename, a cancelled import).
    // True when a document has the name or a package of the library carries it. The caller holds the
    // organizer's lock when the answer must still hold as it reserves the name.
    bool isNameTaken(const QString &candidate) const;
    void reserveName(const QString &name);
    void removeDocumentName(const QString &name);
    QSet<QString> names() const;
    void forgetNames();

private:
    QString uniqueName(const QString &base);
    QString getNameForDocumentCopy(const QString &startText, qint64 startNumber);

    RKOrganizerHandler &mOrganizer;
    QSet<QString> mDocumentNamesDictionary;
    bool creatingDuplicateDoc = false;
};
