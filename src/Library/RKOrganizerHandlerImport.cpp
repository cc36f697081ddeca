// The organizer's import of outside files: batches dropped on or pasted into the library, files dropped
// on the application's icon, pictures placed into the open document and packages of an older library.

#include "Library/RKOrganizerHandler.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentCreator.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Document/RKImageQuicklookDocument.h"
#include "Document/RKImportRefusal.h"
#include "Document/RKMovieDocument.h"
#include "Document/RKPackageFiles.h"
#include "Engine/DrawableObjects/RKImageFiles.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/RKUtilities.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseBuilderDelegate.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKGetPathsOperation.h"
#include "Library/RKImportOperation.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Imaging/ImageSource.h"
#include "Platform/Imaging/ImageTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <QUrl>
#include <QXmlStreamReader>

// Turns outside files into library documents, each with a reserved name, a package and a database
// row. A batch runs on a worker: packages are copied and get their row there and then, while other
// files pass through the operation queue and come back as reports handled on the main thread. Both
// routes reduce mCountOfImports, and the closing notices go out when it reaches zero. An empty
// document key means that no row was made, and the package and the name are then given up again.
// mLock guards the names, the source paths and the failure lists that the worker and the main
// thread share.
Q_DECLARE_LOGGING_CATEGORY(lcOrganizer)

namespace {

const QString kImportErrorTitle = QStringLiteral("Import error title");
const QString kImportErrorMessage = QStringLiteral("Import error message");
const QString kOKButton = QStringLiteral("OK");
const QString kActivateSelectNotification = QStringLiteral("ActivateSelectNotification");
// Sent as KProgressType when pictures are placed, so that observers of kProgressNotification can
// tell this from an import, which sends 0 or the type of its batch.
constexpr int kPlaceImageProgressType = 4;
// Handed to the builder delegate as the type of the run while an older library is copied.
constexpr int kLibraryCopyProgressType = 9;

platform::NotificationCenter &center()
{
    return platform::NotificationCenter::defaultCenter();
}

// Batch entries may be URLs or plain strings. A URL that is not a local file gives an empty path,
// which createDocument then notes as a failed import.
QString entryPath(const QVariant &entry)
{
    if (entry.metaType() == QMetaType::fromType<QUrl>())
        return entry.toUrl().toLocalFile();
    return entry.toString();
}

// Judges by the last suffix alone, with case counted, and never looks at the disk. A folder whose
// suffix differs only in case is therefore no package, and createDocument reports it as failed
// because it is a directory.
bool isPackagePath(const QString &path)
{
    return QFileInfo(path).suffix() == kDocumentExtension;
}

// Whether the document of an image package names a picture the package does not hold. Stored names are
// only ever read as files inside the package, so one that pointed outside it ("../../", an absolute path)
// names a file that is not there either.
bool namesAMissingPicture(const QString &package)
{
    QFile xml(package + kRavikXmlFile);
    // A package whose document cannot be opened is not reported as lacking a picture. Broken XML
    // likewise ends the loop, and only the elements read before the break have been checked.
    if (!xml.open(QIODevice::ReadOnly))
        return false;
    const QString folder = package + u'/' + kOriginalImageFolder;
    QXmlStreamReader reader(&xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        // The path attribute is preferred and the name attribute is read only where the path is
        // absent. The break below keeps one element from being judged by both.
        for (const QString &key : {kImageFilePath, kImageFileName}) {
            if (!attributes.hasAttribute(key))
                continue;
            const QString path = RKImageFiles::filePathInFolder(
                folder, RKImageFiles::plainFileName(attributes.value(key).toString()));
            if (path.isEmpty() || !QFileInfo(path).isFile())
                return true;
            break;
        }
    }
    return false;
}

} // namespace

void RKOrganizerHandler::setFreeSpaceSource(FreeSpaceSource source)
{
    std::lock_guard guard(mLock);
    mFreeSpaceSource = std::move(source);
}

// Asks the source that was set, or the disk itself when there is none. Free space exactly equal to
// the minimum is still enough.
bool RKOrganizerHandler::checkForDiskSpace() const
{
    FreeSpaceSource source;
    {
        // Only the copy is made under the lock. The source may be slow, and calling it with mLock
        // held would block every thread that needs the name index or the import lists.
        std::lock_guard guard(mLock);
        source = mFreeSpaceSource;
    }
    const QString folder = libraryFolder();
    const std::optional<qint64> free = source ? source(folder) : diskFreeSpace(folder);
    // A volume that cannot be asked does not stop an import.
    return !free || *free >= qint64(kMinimumSpaceForRecording);
}

void RKOrganizerHandler::setCallback(std::shared_ptr<RKImportCallback> receiver)
{
    std::lock_guard guard(mLock);
    mCallback = std::move(receiver);
}

std::shared_ptr<RKImportCallback> RKOrganizerHandler::callback() const
{
    std::lock_guard guard(mLock);
    return mCallback;
}

void RKOrganizerHandler::setAlertPresenter(AlertPresenter presenter)
{
    std::lock_guard guard(mLock);
    mAlertPresenter = std::move(presenter);
}

// Shows the alert through the presenter, or writes it to the log when none is set. The callers in
// the import reach this on the main thread.
void RKOrganizerHandler::showImportErrorAlert()
{
    AlertPresenter presenter;
    {
        std::lock_guard guard(mLock);
        presenter = mAlertPresenter;
    }
    const QString title = platform::localized(kImportErrorTitle);
    const QString message = platform::localized(kImportErrorMessage);
    const QString button = platform::localized(kOKButton);
    if (presenter)
        presenter(title, message, button);
    else
        qCWarning(lcOrganizer) << title << ":" << message;
}

// Takes the receiver out under the lock and calls it afterwards, so one receiver is told to stop
// at most once. A second call finds nothing until setCallback has set a new one.
void RKOrganizerHandler::stopCallback()
{
    std::shared_ptr<RKImportCallback> receiver;
    {
        std::lock_guard guard(mLock);
        receiver = std::move(mCallback);
        mCallback.reset();
    }
    if (receiver)
        receiver->stopImporting(this);
}

// Batches

void RKOrganizerHandler::importDocumentsAtPath(const QVariantList &entries, int type)
{
    // The whole batch is counted before the worker starts, because the first completions may
    // reduce the count while later entries are still being read.
    mCountOfImports = int(entries.size());
    // A failed or stopped batch must not keep this one out of the database.
    importError = false;
    importCancelled = false;
    // Names that a stopped batch reserved for documents that were never made are free again.
    updateDocNameListWhenImportCancelled();
    {
        std::lock_guard guard(mLock);
        // The call above walks this list to find the names to release, so the list may be emptied
        // only after it.
        mCancelledImportDocList.clear();
        mFailedImportPaths.clear();
        mFailedImportReasons.clear();
        mPicturelessImports.clear();
        mImportSources.clear();
    }
    // The type travels as element 0 and the entries follow from 1, which is the layout
    // importDocument expects.
    QVariantList arguments{type};
    arguments += entries;
    // Raised before the worker starts, so that waitForImports, called straight after this method,
    // already sees the batch as running.
    ++mRunningImports;
    runWorker([this, arguments] {
        importDocument(arguments);
        --mRunningImports;
    });
}

// Runs on the worker and hands over one entry after another. Returning from here does not mean
// that the batch is finished: plain files may still be in the queue.
void RKOrganizerHandler::importDocument(const QVariantList &arguments)
{
    mImportError = 0;
    const int kind = arguments.value(0).toInt();
    // Goes from the last entry to the first. For entries a, b, c the order is c, b, a, so
    // mLastImportedDocument ends as a, the document the closing notices name. If a fails it ends
    // as null and those notices carry no key.
    for (qsizetype index = arguments.size() - 1; index >= 1; --index) {
        // Asked again before each entry, since the copies made so far use up space. When it runs
        // short the rest of the batch is dropped, and the user is told on the main thread.
        if (!checkForDiskSpace()) {
            platform::onMainThread([this] {
                showImportErrorAlert();
                stopCallback();
                center().post(kRefreshBrowser, this);
            });
            return;
        }
        std::shared_ptr<RKDocument> document = createDocument(entryPath(arguments.at(index)), kind);
        {
            std::lock_guard guard(mLock);
            mLastImportedDocument = document;
        }
        if (index == arguments.size() - 1)
            importCancelled = false;
    }
}

// Has two successful outcomes. A package is copied, has its row and is reported when this returns;
// a plain file is only queued and gets its row later, in takeImportReports or handleImportReport.
// Null means that the entry failed or that the batch was stopped.
std::shared_ptr<RKDocument> RKOrganizerHandler::createDocument(const QString &path, int type)
{
    const QFileInfo info(path);
    std::shared_ptr<RKDocument> document;
    if (isPackagePath(path)) {
        if (importCancelled)
            return nullptr;
        document = copyPackageIntoLibrary(path);
        if (document) {
            notePicturelessPackage(document);
            // The package already has its row here, so any new tags are written to the database at
            // once.
            appendTagsToDocument(document, path);
            // A pasted package keeps the document type it came with; packages of other batches are
            // marked as imported, both in memory and in the row.
            if (type != kPasteBatch) {
                document->setDocumentType(kImportedDocumentType);
                updateDocumentType(kImportedDocumentType, document->documentKey());
            }
        } else {
            mImportError = kImportFailed;
            noteFailedImport(path);
        }
        platform::onMainThread([this, document, type] { sendProgrss(document, type); });
        return document;
    }
    if (info.exists() && !info.isDir()) {
        // A stopped batch starts no more files: what is not queued yet never becomes a document.
        if (importCancelled)
            return nullptr;
        document = documentFromPath(path);
        if (document) {
            // Before the import is queued: the row it gets when it completes carries the tags.
            appendTagsToDocument(document, path);
            {
                std::lock_guard guard(mLock);
                // Must be noted before the import is queued. A quick failure could otherwise be
                // reported first, and handleImportReport would find no path to show for it. The
                // raw pointer serves only as a lookup key.
                mImportSources.insert(document.get(), path);
            }
            createDocumentUsingThreadPool(document);
            return document;
        }
    }
    noteFailedImport(path);
    platform::onMainThread([this, type] { sendProgrss(nullptr, type); });
    return nullptr;
}

// Called from the worker and from the main thread, hence the lock. A path is listed even without a
// reason, and then appears by its file name alone.
void RKOrganizerHandler::noteFailedImport(const QString &path, const QString &reason)
{
    std::lock_guard guard(mLock);
    mFailedImportPaths.append(path);
    if (!reason.isEmpty())
        mFailedImportReasons.insert(path, reason);
}

QStringList RKOrganizerHandler::failedImportNames() const
{
    std::lock_guard guard(mLock);
    QStringList names;
    for (const QString &path : mFailedImportPaths) {
        const QString name = QFileInfo(path).fileName();
        const QString reason = mFailedImportReasons.value(path);
        // Name and reason are filled in by a single arg call, so a file name that itself contains
        // something like %2 is left as it is.
        names.append(reason.isEmpty()
                         ? name
                         : platform::localized(QStringLiteral("Import error reason")).arg(name, reason));
    }
    return names;
}

// A package without its picture still counts as imported. It is only noted here, under its name in
// the library, which may differ from the name of the source.
void RKOrganizerHandler::notePicturelessPackage(const std::shared_ptr<RKDocument> &document)
{
    if (!document || document->documentMediaType() != kDocumentMediaTypeImage ||
        !namesAMissingPicture(document->documentPath()))
        return;
    qCWarning(lcOrganizer) << "the package" << document->documentName()
                           << "came in without its picture: its document names a picture it does not hold";
    std::lock_guard guard(mLock);
    mPicturelessImports.append(document->documentName());
}

QStringList RKOrganizerHandler::picturelessImportNames() const
{
    std::lock_guard guard(mLock);
    return mPicturelessImports;
}

QStringList RKOrganizerHandler::failedImportPaths() const
{
    std::lock_guard guard(mLock);
    return mFailedImportPaths;
}

// Reserves a name, copies the package under it and then has the row made. Each failure after the
// reservation gives the name back, and a copy that gets no row is deleted, so null leaves neither
// behind.
std::shared_ptr<RKDocument> RKOrganizerHandler::copyPackageIntoLibrary(const QString &path)
{
    const QString library = libraryFolder();
    // Creates a single level only: if the parent of the library folder is absent, mkdir fails and
    // so does the import.
    if (!platform::isFolder(library) && !QDir().mkdir(library)) {
        qCWarning(lcOrganizer) << "cannot make the library folder" << library;
        return nullptr;
    }
    const int mediaType = RKDocument::documentTypeFromFilepath(path);
    const QString folder =
        library + u'/' + (mediaType == kDocumentMediaTypeMovie ? kLibraryVideosFolder : kLibraryImagesFolder);
    if (!platform::isFolder(folder) && !QDir().mkdir(folder)) {
        qCWarning(lcOrganizer) << "cannot make the library folder" << folder;
        return nullptr;
    }
    QString destination;
    {
        // Testing the name and reserving it happen under one lock. Two threads copying packages of
        // the same name would otherwise both find it free and choose the same destination.
        std::lock_guard guard(mLock);
        // Only the last suffix is cut off, so a package called "My.Trip" plus the document
        // extension keeps the name "My.Trip".
        const QString name = QFileInfo(path).completeBaseName();
        // The name index counts as well as the folder: a row whose package is elsewhere keeps its name.
        const QString unique = isNameTaken(name)
                                   ? generateUniqueNameForDocumentGivenName(name + u'.' + kDocumentExtension)
                                   : name;
        destination = QStringLiteral("%1/%2.%3").arg(folder, unique, kDocumentExtension);
        mDocumentNamesDictionary.insert(unique);
    }
    // Cutting the last suffix from the destination gives back exactly the name reserved above,
    // even if that name contains dots.
    const QString reserved = QFileInfo(destination).completeBaseName();
    if (!RKPackageFiles::replaceItemWithCopy(path, destination)) {
        qCWarning(lcOrganizer) << "the package" << path << "could not be copied into the library";
        removeDocumentName(reserved);
        return nullptr;
    }
    std::shared_ptr<RKDocument> document = createAndReadDocumentSummary(destination, mediaType);
    if (!document) {
        QDir(destination).removeRecursively();
        removeDocumentName(reserved);
    }
    return document;
}

// Makes the document of a package that already lies in the library and gives it a row. On null the
// package is still on disk and its name still reserved; the caller must remove both.
std::shared_ptr<RKDocument> RKOrganizerHandler::createAndReadDocumentSummary(const QString &path,
                                                                             int mediaType)
{
    std::shared_ptr<RKDocument> document = makeDocument(mediaType);
    if (!document)
        return nullptr;
    document->readSummary(path);
    // Set after the summary is read, so that the row carries the time of the import and not a date
    // from the package.
    document->setCreationDate(QDateTime::currentDateTime());
    // Waits for the main thread, because the next line reads the key that adding the document
    // provides. An empty key there means that the row was not made.
    platform::onMainThread([this, document] { addDocumentWithoutUIUpdate(document); }, true);
    if (document->documentKey().isEmpty())
        return nullptr;
    const QString key = document->documentKey();
    platform::onMainThread([document, key] { document->documentInfo().updateInfoForDocumentKey(key); }, true);
    setDocumentPath(document);
    if (auto movie = std::dynamic_pointer_cast<RKMovieDocument>(document))
        // A movie that cannot take the package's name keeps its own, which the package names; the
        // move logs why.
        static_cast<void>(movie->moveMovieFile(document->documentName()));
    return document;
}

// Prepares a document for a plain file: type, unique name and path, but no row yet. Null means
// that the creator offers no document for this file. Once a document is returned its name is
// taken, so whoever gives up on it must call discardFailedImport.
std::shared_ptr<RKDocument> RKOrganizerHandler::documentFromPath(const QString &path)
{
    const int mediaType = RKDocument::documentTypeFromFilepath(path);
    std::shared_ptr<RKDocument> document =
        RKDocumentCreator::sharedDocumentCreator().documentForType(mediaType, path);
    if (!document)
        return nullptr;
    document->setDocumentMediaType(mediaType);
    // Naming and reserving the name is one step, so two imports never take the same name.
    std::lock_guard guard(mLock);
    document->setDocumentName(generateUniqueNameForDocumentGivenName(QFileInfo(path).fileName()));
    setDocumentPath(document);
    return document;
}

// For pictures, the orientation stored in the source file is given to the document and its
// thumbnail before the import is queued. A file that states none leaves both as they are.
void RKOrganizerHandler::createDocumentUsingThreadPool(const std::shared_ptr<RKDocument> &document)
{
    document->setDocumentType(kImportedDocumentType);
    if (auto image = std::dynamic_pointer_cast<RKImageDocument>(document)) {
        const QVariantMap properties = RKImageQuicklookDocument::imageProperty(document->importFilePath());
        if (const QVariant orientation = properties.value(platform::kImagePropertyOrientation);
            orientation.isValid()) {
            image->setImageDocumentOrientation(orientation);
            image->setThumbnailOrientation(orientation.toInt());
        }
    }
    startImportAction(document);
}

// Queues the first of two stages. The paths operation receives a factory for the import operation
// as well as the queue. That factory holds a plain pointer to this handler and the address of
// mImportDurability, so the handler must outlive whatever is queued.
void RKOrganizerHandler::startImportAction(const std::shared_ptr<RKDocument> &document)
{
    auto operation = RKGetPathsOperation::initWithDocument(
        document,
        [this](std::shared_ptr<RKDocument> imported) {
            return std::make_shared<RKImportOperation>(std::move(imported), &mImportDurability);
        },
        &queue);
    queue.addOperation(operation);
}

// Adds the source's file tags behind the document's own and skips those it has. A document tagged
// "red" with a source tagged "blue" and "red" ends as "red", "blue".
void RKOrganizerHandler::appendTagsToDocument(const std::shared_ptr<RKDocument> &document,
                                              const QString &path)
{
    const QStringList sourceTags = platform::fileTags(path);
    if (sourceTags.isEmpty())
        return;
    QStringList tags = document->documentTags();
    for (const QString &tag : sourceTags) {
        if (!tags.contains(tag))
            tags.append(tag);
    }
    // Nothing new was added, so the database is spared a write.
    if (tags == document->documentTags())
        return;
    document->setDocumentTags(tags);
    // A package is in the database already; a file's row is written with its tags when it completes.
    if (const QString key = document->documentKey(); !key.isEmpty())
        updateDocumentTags(tags, key);
}

// Reports packages and files that could not be started; queued files are counted in
// handleImportReport instead. Must run on the main thread, where the count is reduced.
void RKOrganizerHandler::sendProgrss(const std::shared_ptr<RKDocument> &document, int type)
{
    --mCountOfImports;
    if (type == kPasteBatch) {
        QVariantMap info{{KProgressType, type}, {kStatus, document != nullptr}};
        // For a paste the value under kDocumentKey is the document pointer itself, not its key
        // string as in the closing notices below. Observers must look at the progress type before
        // reading it.
        if (document)
            info.insert(kDocumentKey, QVariant::fromValue(document));
        center().post(kProgressNotification, this, info);
    } else {
        center().post(kProgressNotification, this, {{KProgressType, type}, {kStatus, document != nullptr}});
    }
    // A paste that fails is reported at the end as well as an import that fails.
    if (!document)
        mImportError = kImportFailed;
    // The error state was set just before, so a failure of the last entry still shows in the
    // closing notice. The count is put back to zero in case it has gone below.
    if (mCountOfImports <= 0) {
        mCountOfImports = 0;
        std::shared_ptr<RKDocument> reported = document;
        int state = 1;
        // An import batch names the last document the worker handled and sends state 0. Other
        // batches name the document of this very call and send state 1.
        if (type == kImportBatch) {
            center().post(KNewDocumentIscreatedNotification, this,
                          {{kDocumentMediaType, document ? document->documentMediaType() : 0}});
            std::lock_guard guard(mLock);
            reported = mLastImportedDocument;
            state = 0;
        }
        QVariantMap info{{kDocumentUpdateState, state}, {kDocumentImportErrorState, mImportError.load()}};
        if (reported && !reported->documentKey().isEmpty())
            info.insert(kDocumentKey, reported->documentKey());
        center().post(kHistoryUpdatedNotificationKey, this, info);
        center().post(kRefreshBrowser, this);
    }
    if (importCancelled)
        center().post(kDocumentImportIsCancelled, this);
}

// Removes what a failed import left behind. A document with a key has a row and is left alone, and
// null is accepted because a report may come without a document.
void RKOrganizerHandler::discardFailedImport(const std::shared_ptr<RKDocument> &document)
{
    if (!document || !document->documentKey().isEmpty())
        return;
    const QString package = document->documentPath();
    // Deletes only a folder whose parent path begins with the library's path, so a document path
    // that leads elsewhere is not touched. The name is released whether or not there was a
    // package.
    if (!package.isEmpty() && platform::isFolder(package) &&
        QFileInfo(package).absolutePath().startsWith(libraryFolder()))
        QDir(package).removeRecursively();
    removeDocumentName(document->documentName());
}

// Collects a completion and leaves the work to takeImportReports. The sender must be owned by a
// shared_ptr, since shared_from_this keeps it alive until then. A notification without a status
// counts as a failure.
void RKOrganizerHandler::documentIsImported(const platform::Notification &notification)
{
    auto *sender = static_cast<RKDocument *>(const_cast<void *>(notification.object));
    mImportReports.append({sender ? sender->shared_from_this() : nullptr,
                           notification.userInfo.value(kStatus).toBool(), std::nullopt});
    // Reports already waiting on the main thread arrive before this runs: their rows go in together.
    if (mImportReports.size() == 1)
        platform::onMainThread([this] { takeImportReports(); });
}

// Adds the rows of several good imports in one transaction, then passes each report on in order
// for counting and notices.
void RKOrganizerHandler::takeImportReports()
{
    // Leaves the member list empty before anything is handled, so a report that arrives meanwhile
    // schedules a call of its own.
    QList<ImportReport> reports = std::exchange(mImportReports, {});
    // The good files up to the first failure get their rows in one commit; from a failure on, each report
    // is taken alone as it comes, since a failure can end the batch for the reports after it.
    qsizetype batched = 0;
    // For the results good, good, failed, good this stops at 2: the first two share a commit, and
    // the fourth gets its row in handleImportReport if the batch still runs.
    while (!importError && batched < reports.size() && reports.at(batched).document &&
           reports.at(batched).status)
        ++batched;
    // A single good file gains nothing from a transaction and takes the ordinary way below.
    if (batched > 1) {
        const int committed = database()->runInTransaction([&] {
            for (qsizetype index = 0; index < batched; ++index) {
                ImportReport &report = reports[index];
                report.document->setDocumentIsAnnotated(false);
                addDocumentWithoutUIUpdate(report.document);
                // mDocumentAddingErrorState holds only the latest result, so it is copied before
                // the next document overwrites it. A row that fails does not stop the others, as
                // the work returns success in any case.
                report.addingState = mDocumentAddingErrorState.load();
            }
            return int(kResultDone);
        });
        if (!RKDatabaseInterface::isSuccess(committed)) {
            // The commit failed: none of these rows is there.
            qCWarning(lcOrganizer) << "the rows of" << batched
                                   << "imported documents were not stored:" << committed;
            for (qsizetype index = 0; index < batched; ++index) {
                ImportReport &report = reports[index];
                {
                    std::lock_guard guard(mLock);
                    // The cache entry is found by the key, so it must go before the key is
                    // cleared.
                    mDocumentList.erase(report.document->documentKey());
                }
                // Without a key the document counts as having no row, which makes
                // handleImportReport delete its package and release its name.
                report.document->setDocumentKey(QString());
                report.addingState = committed;
            }
        }
    }
    for (const ImportReport &report : std::as_const(reports))
        handleImportReport(report);
}

// Finishes one queued file: counts it, makes its row if needed, cleans up after a failure and
// decides whether the batch goes on.
void RKOrganizerHandler::handleImportReport(const ImportReport &report)
{
    // After a failed batch later completions are ignored until the next batch starts.
    if (importError)
        return;
    const std::shared_ptr<RKDocument> &document = report.document;
    QString source;
    {
        std::lock_guard guard(mLock);
        // Taken out and not just read, so that a later document at the same address cannot find
        // this path.
        source = mImportSources.take(document.get());
    }
    // The count goes down before any notice, because updateUIAfterImport sends the closing ones
    // only at zero. With the last report the stop flag is cleared too, so a batch that got this
    // far is not announced as cancelled.
    if (--mCountOfImports <= 0) {
        mCountOfImports = 0;
        importCancelled = false;
    }
    if (document && report.status) {
        // A state set here means that takeImportReports has already tried to add the row, and
        // adding it again would repeat that. The shared state is restored because it may hold the
        // result of a later document by now.
        if (report.addingState) {
            mDocumentAddingErrorState = *report.addingState;
        } else {
            document->setDocumentIsAnnotated(false);
            addDocumentWithoutUIUpdate(document);
        }
        const int state = mDocumentAddingErrorState.load();
        // The status says that the file itself was imported; whether its row was stored is told
        // separately by the database state.
        QVariantMap progress{{KProgressType, 0}, {kStatus, true}, {kDatabaseErrorState, state}};
        if (!document->documentKey().isEmpty())
            progress.insert(kDocumentKey, document->documentKey());
        else
            discardFailedImport(document); // no row: the package would be a stray in the library
        center().post(kProgressNotification, this, progress);
        updateUIAfterImport(document->documentMediaType(), state);
        return;
    }
    // Nothing half-imported stays: the new package and its reserved name go.
    discardFailedImport(document);
    mImportError = kImportFailed;
    if (!source.isEmpty())
        noteFailedImport(source, RKImportRefusal::forFile(
                                     source, document ? document->documentMediaType()
                                                      : RKDocument::documentTypeFromFilepath(source)));
    const int mediaType = document ? document->documentMediaType() : 0;
    // With space left, the failure concerns this file alone. In a batch of three whose second file
    // fails, the count is 1 here, so failed progress is posted and the third file proceeds.
    // Without space the whole batch ends with an alert.
    if (checkForDiskSpace()) {
        if (mCountOfImports > 0) {
            // The batch goes on: its progress counts this file as done, or the sheet would wait for it.
            center().post(kProgressNotification, this, {{KProgressType, 0}, {kStatus, false}});
            return;
        }
        // This was the last file. The flag makes further reports be ignored until
        // importDocumentsAtPath resets it.
        importError = true;
        stopCallback();
        updateUIAfterImport(mediaType, mDocumentAddingErrorState.load());
        return;
    }
    updateUIAfterImport(mediaType, mDocumentAddingErrorState.load());
    importError = true;
    stopCallback();
    showImportErrorAlert();
}

// Called after each file that does not merely continue the batch, but sends the closing notices
// only when nothing is left to count. The errorState tells of the database and mImportError of the
// files, so a batch can carry either or both.
void RKOrganizerHandler::updateUIAfterImport(int mediaType, int errorState)
{
    if (mCountOfImports == 0) {
        center().post(KNewDocumentIscreatedNotification, this, {{kDocumentMediaType, mediaType}});
        center().post(kRefreshBrowser, this);
        QVariantMap info{{kDocumentUpdateState, 0},
                         {kDatabaseErrorState, errorState},
                         {kDocumentImportErrorState, mImportError.load()}};
        std::shared_ptr<RKDocument> last;
        {
            std::lock_guard guard(mLock);
            last = mLastImportedDocument;
        }
        if (last && !last->documentKey().isEmpty())
            info.insert(kDocumentKey, last->documentKey());
        center().post(kHistoryUpdatedNotificationKey, this, info);
        center().post(kSelectionNeedsToBeChanged, this, info);
    }
    // Does not depend on the count: after a stop, the reserved names are released as soon as a
    // report comes through here.
    if (importCancelled) {
        center().post(kDocumentImportIsCancelled, this);
        updateDocNameListWhenImportCancelled();
    }
}

// Stopping

void RKOrganizerHandler::stopImportAction()
{
    // The documents are noted before the operations are cancelled, while the queue still lists
    // them. A document may be at either stage, so both kinds of operation are asked. Their
    // reserved names can later be released only through this list.
    const QList<std::shared_ptr<platform::Operation>> operations = queue.operations();
    {
        std::lock_guard guard(mLock);
        for (const auto &operation : operations) {
            if (auto paths = std::dynamic_pointer_cast<RKGetPathsOperation>(operation))
                mCancelledImportDocList.append(paths->document());
            else if (auto import = std::dynamic_pointer_cast<RKImportOperation>(operation))
                mCancelledImportDocList.append(import->docToBeImported());
        }
    }
    queue.cancelAllOperations();
    importCancelled = true;
}

QList<std::shared_ptr<RKDocument>> RKOrganizerHandler::cancelledImportDocuments() const
{
    std::lock_guard guard(mLock);
    return mCancelledImportDocList;
}

// Releases the names of stopped documents that never reached the library. They stay in the list,
// so cancelledImportDocuments still returns them.
void RKOrganizerHandler::updateDocNameListWhenImportCancelled()
{
    std::lock_guard guard(mLock);
    QList<std::shared_ptr<RKDocument>> kept;
    for (const auto &document : std::as_const(mCancelledImportDocList)) {
        if (!document)
            continue;
        const auto cached = mDocumentList.find(document->documentKey());
        // This document was completed before the stop took effect. Its name belongs to a library
        // document now and must stay reserved.
        if (cached != mDocumentList.end() && cached->second == document)
            continue;
        mDocumentNamesDictionary.remove(document->documentName());
        kept.append(document);
    }
    mCancelledImportDocList = kept;
}

// Waits in the order in which the work flows: the workers fill the queue, the queue feeds
// mImportDurability, and the reports come last. Checking a later stage first could find it empty
// too early.
void RKOrganizerHandler::waitForImports()
{
    const bool onMain = platform::isMainThread();
    while (mRunningImports.load() > 0) {
        // The worker itself waits for the main thread when it adds a package's row, so sleeping
        // here on the main thread would leave both waiting for each other.
        if (onMain)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        else
            QThread::msleep(5);
    }
    // Off the main thread the wait ends with the handover. The rows are added on the main thread
    // and may not be there yet when this returns.
    if (!onMain) {
        queue.waitUntilAllOperationsAreFinished();
        mImportDurability.waitUntilHandedOver();
        return;
    }
    while (!queue.operations().isEmpty() || !mImportDurability.isIdle())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The last completions are posted to the main thread; let them arrive and get their rows.
    QCoreApplication::processEvents();
    while (!mImportReports.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Single files

std::shared_ptr<RKDocument> RKOrganizerHandler::createDocumentWhenDroppedOnDockIcon(const QString &path)
{
    // Imports one file and returns it with its row, or null. It works outside the batches: no
    // count, no progress and no copied file tags.
    if (isPackagePath(path)) {
        std::shared_ptr<RKDocument> document = copyPackageIntoLibrary(path);
        if (document) {
            document->setDocumentType(kImportedDocumentType);
            updateDocumentType(kImportedDocumentType, document->documentKey());
        }
        return document;
    }
    if (!QFileInfo(path).isFile())
        return nullptr;
    std::shared_ptr<RKDocument> document = documentFromPath(path);
    if (!document)
        return nullptr;
    // The import runs within this call and not through the queue, so its result is known at once
    // and a failure is cleaned up here.
    if (!document->importWithOutPostingNotification(false)) {
        discardFailedImport(document);
        return nullptr;
    }
    document->setDocumentType(kImportedDocumentType);
    platform::onMainThread([this, document] { addDocumentWithoutUIUpdate(document); }, true);
    // The import worked but the row was not made, so the new package and its name go again.
    if (document->documentKey().isEmpty()) {
        discardFailedImport(document);
        return nullptr;
    }
    return document;
}

void RKOrganizerHandler::addImages(const QStringList &paths,
                                   const std::shared_ptr<RKImageDocument> &activeDocument, QPointF point)
{
    if (!activeDocument)
        return;
    // Rendering packages can take long, so it is done on a worker, while the objects themselves
    // are created on the main thread. The captured pointer keeps the document alive until the last
    // picture is placed.
    runWorker([this, paths, activeDocument, point] {
        QPointF location = point;
        std::shared_ptr<RKDrawableObject> last;
        // The last path is placed first. Three paths dropped at (100, 100) land at (100, 100),
        // (110, 90) and (120, 80), and the first path, placed last, ends up selected.
        for (qsizetype index = paths.size() - 1; index >= 0; --index) {
            QString file = paths.at(index);
            QString rendered;
            if (isPackagePath(file)) {
                // A package is placed as its picture, rendered into a private temporary file.
                auto package =
                    std::dynamic_pointer_cast<RKImageDocument>(makeDocument(kDocumentMediaTypeImage));
                if (package) {
                    package->readSummary(file);
                    rendered = platform::createPrivateTemporaryFile(
                        QStringLiteral("RavikPlacedImages"), package->documentName(), QStringLiteral("png"));
                    if (!rendered.isEmpty() &&
                        !package->exportImageToURL(QUrl::fromLocalFile(rendered), platform::kImageTypePNG)) {
                        QFile::remove(rendered);
                        rendered.clear();
                    }
                    package->unloadDocument();
                }
                // If the package could not be rendered this is empty. No object is then made, and
                // the progress for this entry reports a failure.
                file = rendered;
            }
            std::shared_ptr<RKDrawableObject> object;
            // The call waits, which is what allows it to capture this loop's local variables by
            // reference.
            platform::onMainThread(
                [&] {
                    if (!file.isEmpty())
                        object = activeDocument->createImageObjectWithFilePath(file, location);
                    center().post(kProgressNotification, this,
                                  {{kStatus, object != nullptr}, {KProgressType, kPlaceImageProgressType}});
                },
                true);
            // Deleted only now, after the object has been created from it on the main thread.
            if (!rendered.isEmpty())
                QFile::remove(rendered);
            if (object)
                last = object;
            // The step is taken for failed entries too, so the other pictures keep their places.
            location += QPointF(10, -10);
        }
        platform::onMainThread([this, last] {
            if (last)
                RKEngine::sharedEngine()->setSelection(last);
            center().post(kActivateSelectNotification, this);
        });
    });
}

// An older library

void RKOrganizerHandler::copyImagesFromPath(const QString &oldFolder, const QString &libraryFolder,
                                            RKDatabaseBuilderDelegate *delegate)
{
    // Makes a library folder when it is first needed, so one for movies appears only if a movie is
    // found. A failure is logged and the path returned all the same; the copies into it then fail
    // one by one.
    const auto folderIn = [&libraryFolder](const QString &name) {
        const QString target = QStringLiteral("%1/%2").arg(libraryFolder, name);
        // For the user only, not for everyone as the older program made it.
        if (!platform::isFolder(target) &&
            (!QDir().mkdir(target) ||
             !platform::setPathMode(target, RKPackageController::kPackageFolderMode)))
            qCWarning(lcOrganizer) << "cannot make" << target;
        return target;
    };
    const QString images = folderIn(kLibraryImagesFolder);
    // Lists every entry, hidden ones and ordinary files included. Those that are not packages are
    // skipped but still counted, so the progress reaches the announced total.
    const QStringList entries =
        QDir(oldFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const int count = int(entries.size());
    // The first argument marks the phase: 0 starts with the total, 1 reports the number done and 2
    // ends the run. An empty folder sends none of them.
    if (delegate && count > 0)
        delegate->databaseBuildProgressType(0, count, kLibraryCopyProgressType);
    int done = 0;
    for (const QString &entry : entries) {
        if (QFileInfo(entry).suffix() == kDocumentExtension) {
            // A movie's package goes where the library keeps movies, or its row would find no package.
            const std::optional<QVariantMap> summary =
                RKDatabaseBuilder::recordForPackage(oldFolder + u'/', entry);
            // A package whose record cannot be read goes to the images folder. Any media type
            // other than image counts as a movie here.
            const bool movie =
                summary && summary->value(kDocumentMediaType).toInt() != kDocumentMediaTypeImage;
            const QString destination = (movie ? folderIn(kLibraryVideosFolder) : images) + u'/' + entry;
            if (RKPackageFiles::replaceItemWithCopy(oldFolder + u'/' + entry, destination))
                updateThumbnailAtPath(destination);
            else
                qCWarning(lcOrganizer) << "cannot copy" << entry << "from the older library";
        }
        if (delegate)
            delegate->databaseBuildProgressType(1, ++done, kLibraryCopyProgressType);
    }
    // The sheet ends with the run, as a database build's does.
    if (delegate && count > 0)
        delegate->databaseBuildProgressType(2, count, kLibraryCopyProgressType);
}

// Loads the copied package, draws its thumbnail anew and writes it into the package. If the
// document cannot be parsed, the method returns before writing and the copied thumbnail stays as
// it was.
void RKOrganizerHandler::updateThumbnailAtPath(const QString &packagePath)
{
    auto document = std::make_shared<RKImageQuicklookDocument>();
    document->readSummary(packagePath);
    document->initMembers();
    const platform::Error error = document->startParsing(packagePath + kRavikXmlFile);
    if (error)
        return;
    document->setThumbnail(document->thumbnailCgImage());
    if (!document->writeThumbanilImageInsideDocument(packagePath))
        qCWarning(lcOrganizer) << "the thumbnail of" << packagePath << "was not written";
}
