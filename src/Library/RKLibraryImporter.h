#pragma once

#include "Library/RKLibraryWorkers.h"
#include "Platform/Foundation/FileSyncQueue.h"
#include "Platform/Foundation/OperationQueue.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class RKDatabaseBuilderDelegate;
class RKOrganizerHandler;
class RKDocument;
class RKImageDocument;

namespace platform {
struct Notification;
}

// The view that shows an import's progress; told when the organizer has to stop the batch.
class RKImportCallback {
public:
    virtual ~RKImportCallback() = default;
    virtual void stopImporting(RKOrganizerHandler *organizer) = 0;
};

// Brings outside files into the library: batches dropped on or pasted into the browser (on a worker, each
// file's import on the import queue, its row stored once its files are on the disk), a file dropped on
// the application's icon, pictures placed into the open document and the packages of an older library.
class RKLibraryImporter {
public:
    explicit RKLibraryImporter(RKOrganizerHandler &organizer) : mOrganizer(organizer) {}

    // The least free space an import leaves on the library's volume: 64 MiB.
    static constexpr double kMinimumSpaceForRecording = 67108864.0;
    // Free bytes of the volume holding a path, nothing when it cannot be asked; tests make a full disk.
    using FreeSpaceSource = std::function<std::optional<qint64>(const QString &path)>;
    void setFreeSpaceSource(FreeSpaceSource source);
    // True unless the library's volume has less than the minimum free; true as well when it cannot be told.
    bool checkForDiskSpace() const;
    // Batch kinds: a drop on the browser, a paste.
    static constexpr int kImportBatch = 0;
    static constexpr int kPasteBatch = 7;
    // The creation type of imported documents.
    static constexpr int kImportedDocumentType = 3;
    static constexpr int kImportFailed = -3;
    // Brings files (paths or file URLs: images, movies, document packages) into the library on a worker;
    // the views follow it through "ProgressNotification" and the batch end's notifications. The first entry
    // is processed last. Called on the main thread after the progress view made itself the callback.
    void importDocumentsAtPath(const QVariantList &entries, int type);
    void setCallback(std::shared_ptr<RKImportCallback> receiver);
    std::shared_ptr<RKImportCallback> callback() const;
    // The user stopped the batch: what still waits on the import queue never runs.
    void stopImportAction();
    QList<std::shared_ptr<RKDocument>> cancelledImportDocuments() const;
    // The files of the last batch that did not become documents, in the order they failed.
    QStringList failedImportPaths() const;
    // Each of them as the person is told of it: its name, and why it was refused when that is known
    // ("shot.mov — not a movie this program can play").
    QStringList failedImportNames() const;
    // The packages of the last batch that became documents whose picture is missing (their document names
    // a picture outside the package, or one that is not there).
    QStringList picturelessImportNames() const;
    // Imports one file dropped on the application's icon, on the caller's thread; null when it fails.
    std::shared_ptr<RKDocument> createDocumentWhenDroppedOnDockIcon(const QString &path);
    // Places image files (or the pictures of packages) into the open image document, the last path at the
    // point and each one before it 10 to the right and 10 lower; the last placed becomes the selection.
    void addImages(const QStringList &paths, const std::shared_ptr<RKImageDocument> &activeDocument,
                   QPointF point);
    // Copies the packages of an older library folder into the library's Images folder.
    void copyImagesFromPath(const QString &oldFolder, const QString &libraryFolder,
                            RKDatabaseBuilderDelegate *delegate);
    void updateThumbnailAtPath(const QString &packagePath);
    // How the import's alert reaches the user; without one it is logged.
    using AlertPresenter =
        std::function<void(const QString &title, const QString &message, const QString &button)>;
    void setAlertPresenter(AlertPresenter presenter);
    // A file's import finished (its document posted "DocumentIsImported" with "Status").
    void documentIsImported(const platform::Notification &notification);
    // Waits until the import worker and queue are idle and the imported files are on the disk (serving the
    // main thread meanwhile when on it).
    void waitForImports();
    // The batch of a library that is closed ends with it.
    void endImports();

private:
    void updateUIAfterImport(int mediaType, int errorState);
    // A file's import report as it reached the main thread, and its row's result once it has one.
    struct ImportReport {
        std::shared_ptr<RKDocument> document;
        bool status = false;
        std::optional<int> addingState;
    };
    // Takes the reports that came together, storing the rows of their documents in one commit.
    void takeImportReports();
    void handleImportReport(const ImportReport &report);
    void importDocument(const QVariantList &arguments);
    std::shared_ptr<RKDocument> createDocument(const QString &path, int type);
    // Copies a package into the library and adds it; null (and no copy left) when that fails.
    std::shared_ptr<RKDocument> copyPackageIntoLibrary(const QString &path);
    std::shared_ptr<RKDocument> createAndReadDocumentSummary(const QString &path, int mediaType);
    std::shared_ptr<RKDocument> documentFromPath(const QString &path);
    void createDocumentUsingThreadPool(const std::shared_ptr<RKDocument> &document);
    void startImportAction(const std::shared_ptr<RKDocument> &document);
    void appendTagsToDocument(const std::shared_ptr<RKDocument> &document, const QString &path);
    void sendProgrss(const std::shared_ptr<RKDocument> &document, int type);
    void updateDocNameListWhenImportCancelled();
    // Ends the batch for the progress view: it is told to stop and forgotten.
    void stopCallback();
    void showImportErrorAlert();
    void noteFailedImport(const QString &path, const QString &reason = {});
    // Notes a package just copied in whose document's picture is not inside it.
    void notePicturelessPackage(const std::shared_ptr<RKDocument> &document);
    // Removes what a failed import left of a document that never got a row.
    void discardFailedImport(const std::shared_ptr<RKDocument> &document);

    // The fields are guarded by the organizer's lock, as the documents they name are.
    RKOrganizerHandler &mOrganizer;
    std::atomic<int> mCountOfImports{0};
    std::shared_ptr<RKDocument> mLastImportedDocument;
    std::atomic<int> mImportError{0};
    std::atomic<bool> importCancelled{false};
    std::atomic<bool> importError{false};
    FreeSpaceSource mFreeSpaceSource;
    // Flushes imported packages while the queue goes on with the next files; outlives the queue.
    platform::FileSyncQueue mImportDurability;
    platform::OperationQueue queue{2};
    QList<std::shared_ptr<RKDocument>> mCancelledImportDocList;
    QStringList mFailedImportPaths;
    QHash<QString, QString> mFailedImportReasons;
    QStringList mPicturelessImports;
    // The file each queued import came from: the document forgets it once its import ends.
    QHash<const RKDocument *, QString> mImportSources;
    std::shared_ptr<RKImportCallback> mCallback;
    AlertPresenter mAlertPresenter;
    RKWorkCount mRunningImports;
    QList<ImportReport> mImportReports; // main thread only
};
