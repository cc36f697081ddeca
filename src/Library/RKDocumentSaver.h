#pragma once

#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>

class RKDocument;
class RKOrganizerHandler;

// Writes library documents' packages (on workers, the first save of a new document withdrawing it when it
// fails), exports them, and saves everything at quit.
class RKDocumentSaver {
public:
    explicit RKDocumentSaver(RKOrganizerHandler &organizer);

    void exportDocument(const std::shared_ptr<RKDocument> &document, const QString &destPath,
                        const QString &fileType);
    // Writes a loaded document's package on a worker thread, then unloads it unless it is being edited.
    void saveDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document);
    void saveNewDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document,
                                          std::function<void()> withdrawn);
    // While the first save of a new document runs: its failure is told by whoever added it.
    bool isSavingNewDocument(const void *document) const;
    void saveDocument(const std::shared_ptr<RKDocument> &document);
    void documentPaths(QStringList &paths, const QStringList &documentKeys);
    // At quit: lets the workers finish, saves every document, then the counters, and closes the database.
    void saveData();

private:
    // Saves on a worker; finished, when given, hears on the main thread whether the package was written.
    void saveInSecondaryThread(const std::shared_ptr<RKDocument> &document,
                               std::function<void(bool saved)> finished);
    // Takes a new document whose package could not be written out of the library: its row, its
    // half-written package and its place in the library's collection.
    void withdrawNewDocument(const std::shared_ptr<RKDocument> &document,
                             const std::function<void()> &withdrawn);

    RKOrganizerHandler &mOrganizer;
    QSet<const void *> mNewDocumentsSaving;
    QThreadPool mOperationQueue;
};
