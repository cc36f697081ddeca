// The library's import of outside files: batches dropped on or pasted into the library, files dropped
// on the application's icon, pictures placed into the open document and packages of an older library.

#include "Library/RKLibraryImporter.h"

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
#include "Library/RKDocumentNaming.h"
#include "Library/RKGetPathsOperation.h"
#include "Library/RKImportOperation.h"
#include "Library/RKLibraryWorkers.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKOrganizerRoles.h"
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

using organizer::center;

namespace {

const QString kImportErrorTitle = QStringLiteral("Import error title");
const QString kImportErrorMessage = QStringLiteral("Import error message");
const QString kOKButton = QStringLiteral("OK");
const QString kActivateSelectNotification = QStringLiteral("ActivateSelectNotification");
constexpr int kPlaceImageProgressType = 4;
constexpr int kLibraryCopyProgressType = 9;
constexpr int kResultDone = RKOrganizerHandler::kResultDone;

QString entryPath(const QVariant &entry)
{
    if (entry.metaType() == QMetaType::fromType<QUrl>())
        return entry.toUrl().toLocalFile();
    return entry.toString();
}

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
    if (!xml.open(QIODevice::ReadOnly))
        return false;
    const QString folder = package + u'/' + kOriginalImageFolder;
    QXmlStreamReader reader(&xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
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

void RKLibraryImporter::setFreeSpaceSource(FreeSpaceSource source)
{
    std::lock_guard guard(mOrganizer.lock());
    mFreeSpaceSource = std::move(source);
}

bool RKLibraryImporter::checkForDiskSpace() const
{
    FreeSpaceSource source;
    {
        std::lock_guard guard(mOrganizer.lock());
        source = mFreeSpaceSource;
    }
    const QString folder = mOrganizer.libraryFolder();
    const std::optional<qint64> free = source ? source(folder) : diskFreeSpace(folder);
    // A volume that cannot be asked does not stop an import.
    return !free || *free >= qint64(kMinimumSpaceForRecording);
}

void RKLibraryImporter::setCallback(std::shared_ptr<RKImportCallback> receiver)
{
    std::lock_guard guard(mOrganizer.lock());
    mCallback = std::move(receiver);
}

std::shared_ptr<RKImportCallback> RKLibraryImporter::callback() const
{
    std::lock_guard guard(mOrganizer.lock());
    return mCallback;
}

void RKLibraryImporter::setAlertPresenter(AlertPresenter presenter)
{
    std::lock_guard guard(mOrganizer.lock());
    mAlertPresenter = std::move(presenter);
}

void RKLibraryImporter::showImportErrorAlert()
{
    AlertPresenter presenter;
    {
        std::lock_guard guard(mOrganizer.lock());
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

void RKLibraryImporter::stopCallback()
{
    std::shared_ptr<RKImportCallback> receiver;
    {
        std::lock_guard guard(mOrganizer.lock());
        receiver = std::move(mCallback);
        mCallback.reset();
    }
    if (receiver)
        receiver->stopImporting(&mOrganizer);
}

void RKLibraryImporter::importDocumentsAtPath(const QVariantList &entries, int type)
{
    mCountOfImports = int(entries.size());
    // A failed or stopped batch must not keep this one out of the database.
    importError = false;
    importCancelled = false;
    // Names that a stopped batch reserved for documents that were never made are free again.
    updateDocNameListWhenImportCancelled();
    {
        std::lock_guard guard(mOrganizer.lock());
        mCancelledImportDocList.clear();
        mFailedImportPaths.clear();
        mFailedImportReasons.clear();
        mPicturelessImports.clear();
        mImportSources.clear();
    }
    QVariantList arguments{type};
    arguments += entries;
    mRunningImports.begin();
    mOrganizer.runWorker([this, arguments] {
        importDocument(arguments);
        mRunningImports.end();
    });
}

void RKLibraryImporter::importDocument(const QVariantList &arguments)
{
    mImportError = 0;
    const int kind = arguments.value(0).toInt();
    for (qsizetype index = arguments.size() - 1; index >= 1; --index) {
        if (!checkForDiskSpace()) {
            platform::onMainThread([this] {
                showImportErrorAlert();
                stopCallback();
                center().post(kRefreshBrowser, &mOrganizer);
            });
            return;
        }
        std::shared_ptr<RKDocument> document = createDocument(entryPath(arguments.at(index)), kind);
        {
            std::lock_guard guard(mOrganizer.lock());
            mLastImportedDocument = document;
        }
        if (index == arguments.size() - 1)
            importCancelled = false;
    }
}

std::shared_ptr<RKDocument> RKLibraryImporter::createDocument(const QString &path, int type)
{
    const QFileInfo info(path);
    std::shared_ptr<RKDocument> document;
    if (isPackagePath(path)) {
        if (importCancelled)
            return nullptr;
        document = copyPackageIntoLibrary(path);
        if (document) {
            notePicturelessPackage(document);
            appendTagsToDocument(document, path);
            if (type != kPasteBatch) {
                document->setDocumentType(kImportedDocumentType);
                mOrganizer.updateDocumentType(kImportedDocumentType, document->documentKey());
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
                std::lock_guard guard(mOrganizer.lock());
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

void RKLibraryImporter::noteFailedImport(const QString &path, const QString &reason)
{
    std::lock_guard guard(mOrganizer.lock());
    mFailedImportPaths.append(path);
    if (!reason.isEmpty())
        mFailedImportReasons.insert(path, reason);
}

QStringList RKLibraryImporter::failedImportNames() const
{
    std::lock_guard guard(mOrganizer.lock());
    QStringList names;
    for (const QString &path : mFailedImportPaths) {
        const QString name = QFileInfo(path).fileName();
        const QString reason = mFailedImportReasons.value(path);
        names.append(reason.isEmpty()
                         ? name
                         : platform::localized(QStringLiteral("Import error reason")).arg(name, reason));
    }
    return names;
}

void RKLibraryImporter::notePicturelessPackage(const std::shared_ptr<RKDocument> &document)
{
    if (!document || document->documentMediaType() != kDocumentMediaTypeImage ||
        !namesAMissingPicture(document->documentPath()))
        return;
    qCWarning(lcOrganizer) << "the package" << document->documentName()
                           << "came in without its picture: its document names a picture it does not hold";
    std::lock_guard guard(mOrganizer.lock());
    mPicturelessImports.append(document->documentName());
}

QStringList RKLibraryImporter::picturelessImportNames() const
{
    std::lock_guard guard(mOrganizer.lock());
    return mPicturelessImports;
}

QStringList RKLibraryImporter::failedImportPaths() const
{
    std::lock_guard guard(mOrganizer.lock());
    return mFailedImportPaths;
}

std::shared_ptr<RKDocument> RKLibraryImporter::copyPackageIntoLibrary(const QString &path)
{
    const QString library = mOrganizer.libraryFolder();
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
        std::lock_guard guard(mOrganizer.lock());
        const QString name = QFileInfo(path).completeBaseName();
        // The name index counts as well as the folder: a row whose package is elsewhere keeps its name.
        const QString unique =
            mOrganizer.isNameTaken(name)
                ? mOrganizer.generateUniqueNameForDocumentGivenName(name + u'.' + kDocumentExtension)
                : name;
        destination = QStringLiteral("%1/%2.%3").arg(folder, unique, kDocumentExtension);
        mOrganizer.reserveName(unique);
    }
    const QString reserved = QFileInfo(destination).completeBaseName();
    if (!RKPackageFiles::replaceItemWithCopy(path, destination)) {
        qCWarning(lcOrganizer) << "the package" << path << "could not be copied into the library";
        mOrganizer.removeDocumentName(reserved);
        return nullptr;
    }
    std::shared_ptr<RKDocument> document = createAndReadDocumentSummary(destination, mediaType);
    if (!document) {
        QDir(destination).removeRecursively();
        mOrganizer.removeDocumentName(reserved);
    }
    return document;
}

std::shared_ptr<RKDocument> RKLibraryImporter::createAndReadDocumentSummary(const QString &path,
                                                                            int mediaType)
{
    std::shared_ptr<RKDocument> document = mOrganizer.makeDocument(mediaType);
    if (!document)
        return nullptr;
    document->readSummary(path);
    document->setCreationDate(QDateTime::currentDateTime());
    platform::onMainThread([this, document] { mOrganizer.addDocumentWithoutUIUpdate(document); }, true);
    if (document->documentKey().isEmpty())
        return nullptr;
    const QString key = document->documentKey();
    platform::onMainThread([document, key] { document->documentInfo().updateInfoForDocumentKey(key); }, true);
    mOrganizer.setDocumentPath(document);
    if (auto movie = std::dynamic_pointer_cast<RKMovieDocument>(document))
        // A movie that cannot take the package's name keeps its own, which the package names; the
        // move logs why.
        static_cast<void>(movie->moveMovieFile(document->documentName()));
    return document;
}

std::shared_ptr<RKDocument> RKLibraryImporter::documentFromPath(const QString &path)
{
    const int mediaType = RKDocument::documentTypeFromFilepath(path);
    std::shared_ptr<RKDocument> document =
        RKDocumentCreator::sharedDocumentCreator().documentForType(mediaType, path);
    if (!document)
        return nullptr;
    document->setDocumentMediaType(mediaType);
    // Naming and reserving the name is one step, so two imports never take the same name.
    std::lock_guard guard(mOrganizer.lock());
    document->setDocumentName(mOrganizer.generateUniqueNameForDocumentGivenName(QFileInfo(path).fileName()));
    mOrganizer.setDocumentPath(document);
    return document;
}

void RKLibraryImporter::createDocumentUsingThreadPool(const std::shared_ptr<RKDocument> &document)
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

void RKLibraryImporter::startImportAction(const std::shared_ptr<RKDocument> &document)
{
    auto operation = RKGetPathsOperation::initWithDocument(
        document,
        [this](std::shared_ptr<RKDocument> imported) {
            return std::make_shared<RKImportOperation>(std::move(imported), &mImportDurability);
        },
        &queue);
    queue.addOperation(operation);
}

void RKLibraryImporter::appendTagsToDocument(const std::shared_ptr<RKDocument> &document, const QString &path)
{
    const QStringList sourceTags = platform::fileTags(path);
    if (sourceTags.isEmpty())
        return;
    QStringList tags = document->documentTags();
    for (const QString &tag : sourceTags) {
        if (!tags.contains(tag))
            tags.append(tag);
    }
    if (tags == document->documentTags())
        return;
    document->setDocumentTags(tags);
    // A package is in the database already; a file's row is written with its tags when it completes.
    if (const QString key = document->documentKey(); !key.isEmpty())
        mOrganizer.updateDocumentTags(tags, key);
}

void RKLibraryImporter::sendProgrss(const std::shared_ptr<RKDocument> &document, int type)
{
    --mCountOfImports;
    if (type == kPasteBatch) {
        QVariantMap info{{KProgressType, type}, {kStatus, document != nullptr}};
        if (document)
            info.insert(kDocumentKey, QVariant::fromValue(document));
        center().post(kProgressNotification, &mOrganizer, info);
    } else {
        center().post(kProgressNotification, &mOrganizer,
                      {{KProgressType, type}, {kStatus, document != nullptr}});
    }
    // A paste that fails is reported at the end as well as an import that fails.
    if (!document)
        mImportError = kImportFailed;
    if (mCountOfImports <= 0) {
        mCountOfImports = 0;
        std::shared_ptr<RKDocument> reported = document;
        int state = 1;
        if (type == kImportBatch) {
            center().post(KNewDocumentIscreatedNotification, &mOrganizer,
                          {{kDocumentMediaType, document ? document->documentMediaType() : 0}});
            std::lock_guard guard(mOrganizer.lock());
            reported = mLastImportedDocument;
            state = 0;
        }
        QVariantMap info{{kDocumentUpdateState, state}, {kDocumentImportErrorState, mImportError.load()}};
        if (reported && !reported->documentKey().isEmpty())
            info.insert(kDocumentKey, reported->documentKey());
        center().post(kHistoryUpdatedNotificationKey, &mOrganizer, info);
        center().post(kRefreshBrowser, &mOrganizer);
    }
    if (importCancelled)
        center().post(kDocumentImportIsCancelled, &mOrganizer);
}

void RKLibraryImporter::discardFailedImport(const std::shared_ptr<RKDocument> &document)
{
    if (!document || !document->documentKey().isEmpty())
        return;
    const QString package = document->documentPath();
    if (!package.isEmpty() && platform::isFolder(package) &&
        QFileInfo(package).absolutePath().startsWith(mOrganizer.libraryFolder()))
        QDir(package).removeRecursively();
    mOrganizer.removeDocumentName(document->documentName());
}

void RKLibraryImporter::documentIsImported(const platform::Notification &notification)
{
    auto *sender = static_cast<RKDocument *>(const_cast<void *>(notification.object));
    mImportReports.append({sender ? sender->shared_from_this() : nullptr,
                           notification.userInfo.value(kStatus).toBool(), std::nullopt});
    // Reports already waiting on the main thread arrive before this runs: their rows go in together.
    if (mImportReports.size() == 1)
        platform::onMainThread([this] { takeImportReports(); });
}

void RKLibraryImporter::takeImportReports()
{
    QList<ImportReport> reports = std::exchange(mImportReports, {});
    // The good files up to the first failure get their rows in one commit; from a failure on, each report
    // is taken alone as it comes, since a failure can end the batch for the reports after it.
    qsizetype batched = 0;
    while (!importError && batched < reports.size() && reports.at(batched).document &&
           reports.at(batched).status)
        ++batched;
    if (batched > 1) {
        const int committed = mOrganizer.database()->runInTransaction([&] {
            for (qsizetype index = 0; index < batched; ++index) {
                ImportReport &report = reports[index];
                report.document->setDocumentIsAnnotated(false);
                mOrganizer.addDocumentWithoutUIUpdate(report.document);
                report.addingState = mOrganizer.lastAddingState();
            }
            return int(kResultDone);
        });
        if (!RKDatabaseInterface::isSuccess(committed)) {
            // The commit failed: none of these rows is there.
            qCWarning(lcOrganizer) << "the rows of" << batched
                                   << "imported documents were not stored:" << committed;
            for (qsizetype index = 0; index < batched; ++index) {
                ImportReport &report = reports[index];
                mOrganizer.forgetDocuments({report.document->documentKey()});
                report.document->setDocumentKey(QString());
                report.addingState = committed;
            }
        }
    }
    for (const ImportReport &report : std::as_const(reports))
        handleImportReport(report);
}

void RKLibraryImporter::handleImportReport(const ImportReport &report)
{
    // After a failed batch later completions are ignored until the next batch starts.
    if (importError)
        return;
    const std::shared_ptr<RKDocument> &document = report.document;
    QString source;
    {
        std::lock_guard guard(mOrganizer.lock());
        source = mImportSources.take(document.get());
    }
    if (--mCountOfImports <= 0) {
        mCountOfImports = 0;
        importCancelled = false;
    }
    if (document && report.status) {
        if (report.addingState) {
            mOrganizer.mDocumentAddingErrorState = *report.addingState;
        } else {
            document->setDocumentIsAnnotated(false);
            mOrganizer.addDocumentWithoutUIUpdate(document);
        }
        const int state = mOrganizer.lastAddingState();
        QVariantMap progress{{KProgressType, 0}, {kStatus, true}, {kDatabaseErrorState, state}};
        if (!document->documentKey().isEmpty())
            progress.insert(kDocumentKey, document->documentKey());
        else
            discardFailedImport(document); // no row: the package would be a stray in the library
        center().post(kProgressNotification, &mOrganizer, progress);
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
    if (checkForDiskSpace()) {
        if (mCountOfImports > 0) {
            // The batch goes on: its progress counts this file as done, or the sheet would wait for it.
            center().post(kProgressNotification, &mOrganizer, {{KProgressType, 0}, {kStatus, false}});
            return;
        }
        importError = true;
        stopCallback();
        updateUIAfterImport(mediaType, mOrganizer.lastAddingState());
        return;
    }
    updateUIAfterImport(mediaType, mOrganizer.lastAddingState());
    importError = true;
    stopCallback();
    showImportErrorAlert();
}

void RKLibraryImporter::updateUIAfterImport(int mediaType, int errorState)
{
    if (mCountOfImports == 0) {
        center().post(KNewDocumentIscreatedNotification, &mOrganizer, {{kDocumentMediaType, mediaType}});
        center().post(kRefreshBrowser, &mOrganizer);
        QVariantMap info{{kDocumentUpdateState, 0},
                         {kDatabaseErrorState, errorState},
                         {kDocumentImportErrorState, mImportError.load()}};
        std::shared_ptr<RKDocument> last;
        {
            std::lock_guard guard(mOrganizer.lock());
            last = mLastImportedDocument;
        }
        if (last && !last->documentKey().isEmpty())
            info.insert(kDocumentKey, last->documentKey());
        center().post(kHistoryUpdatedNotificationKey, &mOrganizer, info);
        center().post(kSelectionNeedsToBeChanged, &mOrganizer, info);
    }
    if (importCancelled) {
        center().post(kDocumentImportIsCancelled, &mOrganizer);
        updateDocNameListWhenImportCancelled();
    }
}

void RKLibraryImporter::stopImportAction()
{
    const QList<std::shared_ptr<platform::Operation>> operations = queue.operations();
    {
        std::lock_guard guard(mOrganizer.lock());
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

QList<std::shared_ptr<RKDocument>> RKLibraryImporter::cancelledImportDocuments() const
{
    std::lock_guard guard(mOrganizer.lock());
    return mCancelledImportDocList;
}

void RKLibraryImporter::updateDocNameListWhenImportCancelled()
{
    std::lock_guard guard(mOrganizer.lock());
    QList<std::shared_ptr<RKDocument>> kept;
    for (const auto &document : std::as_const(mCancelledImportDocList)) {
        if (!document)
            continue;
        const auto cached = mOrganizer.mDocumentList.find(document->documentKey());
        if (cached != mOrganizer.mDocumentList.end() && cached->second == document)
            continue;
        mOrganizer.removeDocumentName(document->documentName());
        kept.append(document);
    }
    mCancelledImportDocList = kept;
}

void RKLibraryImporter::waitForImports()
{
    mRunningImports.waitUntilNone();
    // The queue's last operations hand their files to the durability queue, whose completions (each file's
    // report) are handed to the main thread before its wait returns.
    RKLibraryWorkers::serveMainThreadDuring([this] {
        queue.waitUntilAllOperationsAreFinished();
        mImportDurability.waitUntilHandedOver();
    });
    // The reports that reached the main thread get their rows now, rather than at its next turn.
    if (platform::isMainThread() && !mImportReports.isEmpty())
        takeImportReports();
}

std::shared_ptr<RKDocument> RKLibraryImporter::createDocumentWhenDroppedOnDockIcon(const QString &path)
{
    if (isPackagePath(path)) {
        std::shared_ptr<RKDocument> document = copyPackageIntoLibrary(path);
        if (document) {
            document->setDocumentType(kImportedDocumentType);
            mOrganizer.updateDocumentType(kImportedDocumentType, document->documentKey());
        }
        return document;
    }
    if (!QFileInfo(path).isFile())
        return nullptr;
    std::shared_ptr<RKDocument> document = documentFromPath(path);
    if (!document)
        return nullptr;
    if (!document->importWithOutPostingNotification(false)) {
        discardFailedImport(document);
        return nullptr;
    }
    document->setDocumentType(kImportedDocumentType);
    platform::onMainThread([this, document] { mOrganizer.addDocumentWithoutUIUpdate(document); }, true);
    if (document->documentKey().isEmpty()) {
        discardFailedImport(document);
        return nullptr;
    }
    return document;
}

void RKLibraryImporter::addImages(const QStringList &paths,
                                  const std::shared_ptr<RKImageDocument> &activeDocument, QPointF point)
{
    if (!activeDocument)
        return;
    mOrganizer.runWorker([this, paths, activeDocument, point] {
        QPointF location = point;
        std::shared_ptr<RKDrawableObject> last;
        for (qsizetype index = paths.size() - 1; index >= 0; --index) {
            QString file = paths.at(index);
            QString rendered;
            if (isPackagePath(file)) {
                // A package is placed as its picture, rendered into a private temporary file.
                auto package = std::dynamic_pointer_cast<RKImageDocument>(
                    mOrganizer.makeDocument(kDocumentMediaTypeImage));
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
                file = rendered;
            }
            std::shared_ptr<RKDrawableObject> object;
            platform::onMainThread(
                [&] {
                    if (!file.isEmpty())
                        object = activeDocument->createImageObjectWithFilePath(file, location);
                    center().post(kProgressNotification, &mOrganizer,
                                  {{kStatus, object != nullptr}, {KProgressType, kPlaceImageProgressType}});
                },
                true);
            if (!rendered.isEmpty())
                QFile::remove(rendered);
            if (object)
                last = object;
            location += QPointF(10, -10);
        }
        platform::onMainThread([this, last] {
            if (last)
                RKEngine::sharedEngine()->setSelection(last);
            center().post(kActivateSelectNotification, &mOrganizer);
        });
    });
}

void RKLibraryImporter::copyImagesFromPath(const QString &oldFolder, const QString &libraryFolder,
                                           RKDatabaseBuilderDelegate *delegate)
{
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
    const QStringList entries =
        QDir(oldFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const int count = int(entries.size());
    if (delegate && count > 0)
        delegate->databaseBuildProgressType(0, count, kLibraryCopyProgressType);
    int done = 0;
    for (const QString &entry : entries) {
        if (QFileInfo(entry).suffix() == kDocumentExtension) {
            // A movie's package goes where the library keeps movies, or its row would find no package.
            const std::optional<QVariantMap> summary =
                RKDatabaseBuilder::recordForPackage(oldFolder + u'/', entry);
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

void RKLibraryImporter::updateThumbnailAtPath(const QString &packagePath)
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

void RKLibraryImporter::endImports()
{
    std::lock_guard guard(mOrganizer.lock());
    queue.cancelAllOperations();
    mCountOfImports = 0;
    importError = false;
    importCancelled = false;
    mCancelledImportDocList.clear();
    mLastImportedDocument.reset();
    mCallback.reset();
}
