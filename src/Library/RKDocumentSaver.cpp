#include "Library/RKDocumentSaver.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKMovieDocument.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKLibraryTrash.h"
#include "Library/RKLibraryWorkers.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKOrganizerRoles.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

using organizer::center;

namespace {

constexpr int kResultDone = RKOrganizerHandler::kResultDone;

} // namespace

RKDocumentSaver::RKDocumentSaver(RKOrganizerHandler &organizer) : mOrganizer(organizer)
{
    mOperationQueue.setMaxThreadCount(2);
}

void RKDocumentSaver::exportDocument(const std::shared_ptr<RKDocument> &document, const QString &destPath,
                                     const QString &fileType)
{
    if (!document)
        return;
    if (!QFileInfo(document->documentPath()).isDir() && !document->isLoaded()) {
        center().post(kProgressNotification, document.get(), {{KProgressType, 1}, {kStatus, false}});
        return;
    }
    document->setExportInfo({{kExportURL, destPath}, {kExportType, fileType}});
    mOperationQueue.start([document] { document->exportDocument(); });
}

void RKDocumentSaver::saveDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document)
{
    saveInSecondaryThread(document, {});
}

void RKDocumentSaver::saveNewDocumentInSecondaryThread(const std::shared_ptr<RKDocument> &document,
                                                       std::function<void()> withdrawn)
{
    if (!document || !document->isLoaded())
        return;
    {
        std::lock_guard guard(mOrganizer.lock());
        mNewDocumentsSaving.insert(document.get());
    }
    // Whoever else saves it meanwhile (the library view when its selection changes) finds it withdrawn
    // once this save has failed.
    document->setWithdrawnIfFirstSaveFails();
    saveInSecondaryThread(document, [this, document, withdrawn = std::move(withdrawn)](bool saved) {
        {
            std::lock_guard guard(mOrganizer.lock());
            mNewDocumentsSaving.remove(document.get());
        }
        if (!saved)
            withdrawNewDocument(document, withdrawn);
    });
}

bool RKDocumentSaver::isSavingNewDocument(const void *document) const
{
    std::lock_guard guard(mOrganizer.lock());
    return mNewDocumentsSaving.contains(document);
}

void RKDocumentSaver::saveInSecondaryThread(const std::shared_ptr<RKDocument> &document,
                                            std::function<void(bool saved)> finished)
{
    if (!document || !document->isLoaded())
        return;
    const QString folder = mOrganizer.libraryFolder() + u'/' +
                           (document->documentMediaType() == kDocumentMediaTypeMovie ? kLibraryVideosFolder
                                                                                     : kLibraryImagesFolder);
    if (!QDir().mkpath(folder)) {
        qCWarning(lcOrganizer) << "cannot make the library folder" << folder << "- the document is not saved";
        if (finished) {
            platform::onMainThread([finished] { finished(false); });
            return;
        }
        // Reported the way a failed save is, so the user learns that the changes are not on disk.
        center().post(KErrorWhileSavingDocumentNotification, document.get());
        return;
    }
    mOrganizer.runWorker([this, document, finished = std::move(finished)] {
        saveDocument(document);
        if (finished)
            platform::onMainThread([finished, saved = document->documentSaveState()] { finished(saved); });
    });
}

void RKDocumentSaver::withdrawNewDocument(const std::shared_ptr<RKDocument> &document,
                                          const std::function<void()> &withdrawn)
{
    qCWarning(lcOrganizer) << "the package of the new document" << document->documentName()
                           << "could not be written; the document leaves the library again";
    // Nothing of it is written after this, whoever asks (the editor letting it go saves it).
    document->setWithdrawn();
    if (withdrawn)
        withdrawn();
    const QString key = document->documentKey();
    const QStringList keys = key.isEmpty() ? QStringList() : QStringList{key};
    // A row that cannot be removed now stays noted, and goes at the next open.
    if (mOrganizer.database()->deleteDocuments(keys) != kResultDone)
        qCWarning(lcOrganizer) << "the row of the withdrawn document" << key << "could not be removed";
    else if (!key.isEmpty())
        mOrganizer.noteRowAwaitingPackage(key, false);
    mOrganizer.destroyPackages({document}, keys);
    if (const auto library = mOrganizer.collectionForKey(mOrganizer.defaultCollectionKey()))
        library->deleteDocumentForKeys(keys);
    mOrganizer.postDeletion(true, kResultDone);
}

void RKDocumentSaver::saveDocument(const std::shared_ptr<RKDocument> &document)
{
    if (!document || !document->isLoaded())
        return;
    document->saveDocument();
    if (document->documentSaveState() && platform::isFolder(document->documentPath()))
        mOrganizer.noteRowAwaitingPackage(document->documentKey(), false);
    // A saved document that is not being edited gives its contents back until it is shown again.
    // Asked again on the main thread: the document may have become the editor's while it was written.
    if (document->documentSaveState() && !mOrganizer.isActiveDocument(document.get()))
        platform::onMainThread([this, document] {
            if (!mOrganizer.isActiveDocument(document.get()))
                document->unloadDocument();
        });
}

void RKDocumentSaver::documentPaths(QStringList &paths, const QStringList &documentKeys)
{
    for (const QString &key : documentKeys) {
        const auto document = mOrganizer.documentForKey(key);
        if (!document)
            continue;
        // A document not loaded in this run holds nothing its package lacks (its view state is the
        // package's too): only a missing package or loaded, unsaved contents are written.
        if (!QFileInfo(document->documentPath()).isDir() ||
            (document->isLoaded() && !document->documentSaveState()))
            document->saveDocument();
        paths.append(document->documentPath());
    }
}

void RKDocumentSaver::saveData()
{
    // Duplicates and saves still running must end first: they insert rows and write packages, and the
    // ones that wait for the main thread are served while we wait here.
    mOrganizer.mWorkers->waitUntilIdle();
    mOperationQueue.waitForDone();
    std::vector<std::shared_ptr<RKDocument>> documents;
    {
        std::lock_guard guard(mOrganizer.lock());
        for (const auto &[key, document] : mOrganizer.mDocumentList)
            documents.push_back(document);
    }
    for (const auto &document : documents) {
        if (const auto movie = std::dynamic_pointer_cast<RKMovieDocument>(document))
            movie->setShouldSaveMovie(false);
        if (document->isLoaded())
            document->saveDocument();
    }
    mOrganizer.database()->saveDatabaseInfo();
    mOrganizer.database()->closeDatabase();
    mOrganizer.saveSortCriteriaInfo();
}
