/*
 * Carries a copy through three stages on different threads. executeAction() starts a worker that
 * runs performRequest(), which saves the documents, reserves file names and copies movie packages.
 * Images then go to exportQueue, where runExports() writes them; a copy with movies alone skips
 * that stage. Both routes end in addToPasteboardWithFilePaths() on the main thread, and complete()
 * reports the outcome. Movie results wait in moviefilePaths and pasteBoardDocuments until then,
 * with videoFlag telling whether they still have to be added.
 */
#include "Document/RKCopyToClipBoardAction.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Document/RKMovieDocument.h"
#include "Document/RKPackageFiles.h"
#include "Document/RKSystemClipboard.h"
#include "Engine/RKPasteboard.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKPreferenceUtility.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

#include <thread>

Q_LOGGING_CATEGORY(lcCopyToClipboard, "ravik.document.clipboard")

namespace {

// An operation of the export queue running the copy's exports one after another.
class ExportBatch : public platform::Operation {
public:
    explicit ExportBatch(std::function<void()> work) : mWork(std::move(work)) {}
    void main() override { mWork(); }

private:
    std::function<void()> mWork;
};

} // namespace

RKCopyToClipBoardAction::RKCopyToClipBoardAction(QList<std::shared_ptr<RKDocument>> documentList)
    : documents(std::move(documentList))
{
}

void RKCopyToClipBoardAction::executeAction()
{
    if (documents.isEmpty())
        return;
    // The action holds a reference to itself, so the caller may drop its own at once; complete()
    // releases it on the main thread.
    requestDelegate = shared_from_this();
    std::thread([self = shared_from_this()] { self->performRequest(); }).detach();
}

QString RKCopyToClipBoardAction::getDirectoryPath()
{
    // Alternates between two folder names: with nothing remembered the first is taken, and after a
    // success the other one, so the files of the call before are not cleared. The name is
    // remembered only once its folder is ready, so a failed call tries the same name again.
    const QString name = mLastCopiedLoc == kkCopyDirName1 ? kkCopyDirName2 : kkCopyDirName1;
    platform::Error error;
    const QString folder = platform::privateTemporaryFolder(name, &error);
    if (folder.isEmpty() || !platform::clearFolder(folder, &error)) {
        qCWarning(lcCopyToClipboard) << "No folder for the copied files:" << error.localizedDescription();
        return {};
    }
    mLastCopiedLoc = name;
    return folder;
}

void RKCopyToClipBoardAction::progress(double value)
{
    if (!progressHandler)
        return;
    platform::onMainThread([self = shared_from_this(), value] {
        // Tested again because this runs later, and the handler may have been replaced by then.
        if (self->progressHandler)
            self->progressHandler(value);
    });
}

void RKCopyToClipBoardAction::complete(bool result)
{
    platform::onMainThread([self = shared_from_this(), result] {
        if (self->completionHandler) {
            // The handler is taken out of the member before it is called, so a second completion,
            // even one started from inside the handler, finds nothing to call.
            const auto handler = std::move(self->completionHandler);
            self->completionHandler = nullptr;
            handler(result);
        }
        self->requestDelegate.reset();
    });
}

// Runs on the worker thread. Any early failure goes through complete(false), which also frees the
// action's reference to itself. The export format is read once, so all images of one copy share
// it.
void RKCopyToClipBoardAction::performRequest()
{
    const qint64 format =
        platform::UserDefaults::standardUserDefaults().integerForKey(kDefaultClipboardExportFormat);
    const QString extension = RKPreferenceUtility::getFileExtensionForType(format);
    const QString fileType = RKPreferenceUtility::getFileFormatForType(format);
    const QString folder = getDirectoryPath();
    if (folder.isEmpty()) {
        complete(false);
        return;
    }
    QList<ImageExport> exports;
    int movies = 0;
    for (const std::shared_ptr<RKDocument> &document : std::as_const(documents)) {
        // Saved first, so that the package copied later holds the document's current state.
        document->saveDocument();
        // Every file is named after its document and made unique: two documents of one name keep
        // their own copies, and no name from the library leads out of the folder.
        if (document->documentMediaType() == kDocumentMediaTypeImage) {
            // Reserved now, so the next document's name cannot take them. Exported as a package, the
            // export is the package copy itself.
            const QString packageCopy =
                platform::createUniqueFile(folder, document->documentName(), kDocumentExtension);
            const QString exportPath =
                extension == kDocumentExtension
                    ? packageCopy
                    : platform::createUniqueFile(folder, document->documentName(), extension);
            if (packageCopy.isEmpty() || exportPath.isEmpty()) {
                // A copy missing one document is no copy: the clipboards keep what they held.
                qCWarning(lcCopyToClipboard) << "No file for the copy of" << document->documentName();
                complete(false);
                return;
            }
            imageFlag = true;
            exports.append({document, exportPath, packageCopy});
        } else if (auto movie = std::dynamic_pointer_cast<RKMovieDocument>(document)) {
            const QString packageCopy =
                platform::uniqueFilePath(folder, document->documentName(), kDocumentExtension);
            videoFlag = true;
            // The file list names the movie inside its own document, while the entry below points
            // to the copied package.
            moviefilePaths.append(movie->moviePath());
            if (!RKPackageFiles::replaceItemWithCopy(document->documentPath(), packageCopy))
                qCWarning(lcCopyToClipboard)
                    << "The package of" << document->documentName() << "was not copied";
            pasteBoardDocuments.append(
                QVariantMap{{kkDocumentMediaType, kDocumentMediaTypeMovie}, {kkDocumentPath, packageCopy}});
            progress(++movies);
        }
    }
    if (videoFlag && !imageFlag) {
        // The paths and entries are passed as arguments here, so the flag is cleared first; left
        // set, addToPasteboardWithFilePaths() would append the same movies a second time. With
        // images in the copy it stays set, and the movies are added there.
        videoFlag = false;
        const QStringList paths = moviefilePaths;
        const QVariantList entries = pasteBoardDocuments;
        platform::onMainThread([self = shared_from_this(), paths, entries] {
            self->addToPasteboardWithFilePaths(paths, entries);
        });
        return;
    }
    if (imageFlag) {
        imageFlag = false;
        // The action owns the queue, so the queue's thread must not drop the last reference to it: the
        // reference goes back to the main thread once the exports are done.
        exportQueue.addOperation(
            std::make_shared<ExportBatch>([self = shared_from_this(), exports, fileType]() mutable {
                self->runExports(exports, fileType);
                // The capture is moved, which the mutable lambda allows; in a const one this would
                // be a copy, and the queue's thread would still hold a reference.
                platform::onMainThread([last = std::move(self)] { (void)last; });
            }));
    }
}

// Runs on the export queue and collects results in local lists, which are handed over only if
// every image was exported. One failure drops the whole copy, movies included, but the loop goes
// on so that each failing document gets its own warning.
void RKCopyToClipBoardAction::runExports(const QList<ImageExport> &exports, const QString &fileType)
{
    QStringList paths;
    QVariantList entries;
    bool failed = false;
    for (qsizetype index = 0; index < exports.size(); ++index) {
        const ImageExport &item = exports.at(index);
        // Reports a count, not a fraction, as the item starts: three images give 1, 2 and 3.
        progress(double(index + 1));
        auto image = std::dynamic_pointer_cast<RKImageDocument>(item.document);
        // Clears the reserved files before writing. Without this, the existence test below could
        // be met by a leftover placeholder instead of a real export.
        QFile::remove(item.packageCopyPath);
        QFile::remove(item.exportPath);
        // With equal paths the export itself produces the package, so there is nothing to copy
        // separately.
        const bool copied =
            item.exportPath == item.packageCopyPath ||
            RKPackageFiles::replaceItemWithCopy(item.document->documentPath(), item.packageCopyPath);
        // A document that is not an RKImageDocument leaves image null and counts as a failed
        // export.
        const bool exported = image &&
                              image->exportImageToURL(QUrl::fromLocalFile(item.exportPath), fileType) &&
                              QFileInfo::exists(item.exportPath);
        if (!exported) {
            qCWarning(lcCopyToClipboard)
                << "Cannot export" << item.document->documentName() << "for the clipboard";
            failed = true;
            continue;
        }
        if (!copied)
            qCWarning(lcCopyToClipboard)
                << "The package of" << item.document->documentName() << "was not copied";
        paths.append(item.exportPath);
        entries.append(QVariantMap{{kkDocumentMediaType, item.document->documentMediaType()},
                                   {kkDocumentPath, item.packageCopyPath}});
    }
    if (failed) {
        // Nothing is named that was not written; the clipboards keep what they held.
        complete(false);
        return;
    }
    platform::onMainThread(
        [self = shared_from_this(), paths, entries] { self->addToPasteboardWithFilePaths(paths, entries); });
}

void RKCopyToClipBoardAction::addToPasteboardWithFilePaths(QStringList filePaths, QVariantList info)
{
    // Still set only when the copy mixes movies with images: two images and one movie give three
    // paths, the movie last. Paths and entries grow together, so both keep the same document
    // order.
    if (videoFlag) {
        videoFlag = false;
        filePaths += moviefilePaths;
        info += pasteBoardDocuments;
    }
    QVariantList paths;
    for (const QString &path : std::as_const(filePaths))
        paths.append(path);
    RKPasteboard &pasteboard = RKPasteboard::pasteboard();
    pasteboard.declareTypes({kRavikImageAnnotationType, kRavikDocumentType}, this);
    pasteboard.setPropertyList(paths, kRavikImageAnnotationType);
    pasteboard.setPropertyList(info, kRavikDocumentType);
    RKSystemClipboard::writeFiles(filePaths,
                                  {{kRavikImageAnnotationType, paths}, {kRavikDocumentType, info}});
    // Comes after both clipboards are written, so the completion handler finds them filled.
    complete(true);
}
