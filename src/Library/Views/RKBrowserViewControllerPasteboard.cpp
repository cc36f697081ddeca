// The browser's documents leaving and entering the library: dragged out as exported files, files dropped
// in and imported, and documents copied, cut and pasted.
#include "Library/Views/RKBrowserViewController.h"

#include "Document/RKCopyToClipBoardAction.h"
#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Document/RKMovieDocument.h"
#include "Engine/RKPasteboard.h"
#include "Global Declarations/RKUtilities.h"
#include "Library/RKCollection.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKBrowserProgress.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/FileNames.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKPreferenceUtility.h"
#include "UI/RKErrorHandler.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStorageInfo>
#include <QTimer>

Q_LOGGING_CATEGORY(lcBrowserPasteboard, "ravik.library.browser.pasteboard")

namespace {

const QString kDefaultDragOutFormat = QStringLiteral("DefaultDragOutFormat");
// The files a drag hands out: this user's own folder, emptied at each drag.
const QString kDraggedFilesFolder = QStringLiteral("RavikDraggedFiles");
// An import needs this much room on the library's disk.
constexpr qint64 kMinimumSpaceForRecording = 67108864;

// Suffixes are compared letter for letter, so each accepted spelling has its own entry: "PNG" and
// "png" pass, a mixed "Png" does not. A new format needs both its upper and lower case forms here.
const QStringList &imageExtensions()
{
    static const QStringList extensions{
        QStringLiteral("PNG"),  QStringLiteral("png"),  QStringLiteral("JPG"),  QStringLiteral("jpg"),
        QStringLiteral("JPEG"), QStringLiteral("jpeg"), QStringLiteral("TIF"),  QStringLiteral("tif"),
        QStringLiteral("TIFF"), QStringLiteral("tiff"), QStringLiteral("GIF"),  QStringLiteral("gif"),
        QStringLiteral("BMP"),  QStringLiteral("bmp"),  QStringLiteral("ravik")};
    return extensions;
}

const QStringList &movieExtensions()
{
    static const QStringList extensions{QStringLiteral("mov"), QStringLiteral("MOV"), QStringLiteral("mp4"),
                                        QStringLiteral("m4v"), QStringLiteral("m4V"), QStringLiteral("avi"),
                                        QStringLiteral("3gp")};
    return extensions;
}

} // namespace

// Dragging out

QList<QUrl> RKBrowserViewController::arrayOfExportedDocsForIndexes(const QList<int> &rows)
{
    // Each call empties the folder first, so the files handed out by an earlier drag are gone from
    // here on. When the folder cannot be had or emptied, the drag gets no files at all rather than
    // a mix with old ones.
    platform::Error error;
    const QString folder = platform::privateTemporaryFolder(kDraggedFilesFolder, &error);
    if (folder.isEmpty() || !platform::clearFolder(folder, &error)) {
        qCWarning(lcBrowserPasteboard) << "no folder for the dragged files:" << error.localizedDescription();
        return {};
    }
    // Extension and file type come from the same preference number, read once before the loop, so
    // the name of each exported picture agrees with its contents and all pictures of one drag
    // share a format.
    const qint64 format = platform::UserDefaults::standardUserDefaults().integerForKey(kDefaultDragOutFormat);
    const QString extension = RKPreferenceUtility::getFileExtensionForType(format);
    const QString fileType = RKPreferenceUtility::getFileFormatForType(format);
    QList<QUrl> files;
    for (const int row : rows) {
        const auto document = documentAtIndex(row);
        if (!document)
            continue;
        // Stays empty for a document that is neither movie nor picture, and is emptied again when
        // writing fails; only a filled path becomes a URL below. The result can therefore be
        // shorter than the list of rows, and positions in the two do not correspond.
        QString path;
        if (const auto movie = std::dynamic_pointer_cast<RKMovieDocument>(document)) {
            // A copy of the movie, never the library's own file: the receiver may move or delete it.
            const QString source = movie->moviePath();
            path = platform::uniqueFilePath(folder, document->documentName(), QFileInfo(source).suffix());
            if (!platform::copyFile(source, path, &error)) {
                qCWarning(lcBrowserPasteboard)
                    << "the movie" << source
                    << "was not copied for the drag:" << error.localizedDescription();
                path.clear();
            }
        } else if (const auto image = std::dynamic_pointer_cast<RKImageDocument>(document)) {
            path = platform::uniqueFilePath(folder, document->documentName(), extension);
            // Success takes both the export's own answer and a file that is really on the disk,
            // since the receiver is handed only a path.
            if (!image->exportImageToURL(QUrl::fromLocalFile(path), fileType) || !QFileInfo::exists(path)) {
                qCWarning(lcBrowserPasteboard)
                    << "the document" << document->documentName() << "was not exported for the drag";
                path.clear();
            }
        }
        document->documentInfo().addToDocumentSharedBy(kDraggedOutShareCode, document->documentKey());
        if (!path.isEmpty())
            files.append(QUrl::fromLocalFile(path));
    }
    return files;
}

// The picture takes a detour through a file: it is exported as TIFF into the drag folder and read
// back. Unlike the export of whole rows, this leaves the folder's contents alone, so files already
// handed out stay. The TIFF remains there too, until the next call that empties the folder.
QByteArray RKBrowserViewController::imageDataAtIndex(int row)
{
    constexpr qint64 kTiffFormat = 2;
    const auto image = std::dynamic_pointer_cast<RKImageDocument>(documentAtIndex(row));
    platform::Error error;
    const QString folder = platform::privateTemporaryFolder(kDraggedFilesFolder, &error);
    if (!image || folder.isEmpty())
        return {};
    const QString path = platform::uniqueFilePath(folder, image->documentName(),
                                                  RKPreferenceUtility::getFileExtensionForType(kTiffFormat));
    image->documentInfo().addToDocumentSharedBy(kDraggedOutShareCode, image->documentKey());
    QFile file(path);
    // The file is opened only once the export has succeeded, because the second half of the
    // condition is evaluated last. Creating the QFile earlier does no harm: it holds just the path
    // until it is opened.
    if (!image->exportImageToURL(QUrl::fromLocalFile(path),
                                 RKPreferenceUtility::getFileFormatForType(kTiffFormat)) ||
        !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcBrowserPasteboard)
            << "the document" << image->documentName() << "was not exported as TIFF";
        return {};
    }
    return file.readAll();
}

// Files promised to a file manager

QString RKBrowserViewController::promisedFileName(int row) const
{
    // The name is built from the cleaned document name plus a suffix. If cleaning gives "Demo", a
    // movie stored as "a.b.mov" is promised as "Demo.mov", since suffix() takes what follows the
    // last dot. An empty answer means there is nothing to promise, and the drop skips that row.
    const auto document = documentAtIndex(row);
    if (!document)
        return {};
    const QString name = platform::safeFileName(document->documentName(), 16);
    if (name.isEmpty())
        return {};
    if (const auto movie = std::dynamic_pointer_cast<RKMovieDocument>(document))
        return name + u'.' + QFileInfo(movie->moviePath()).suffix();
    const qint64 format = platform::UserDefaults::standardUserDefaults().integerForKey(kDefaultDragOutFormat);
    return name + u'.' + RKPreferenceUtility::getFileExtensionForType(format);
}

bool RKBrowserViewController::writePromisedFile(const PromisedFile &file)
{
    if (const auto movie = std::dynamic_pointer_cast<RKMovieDocument>(file.doc)) {
        platform::Error error;
        // Replaced only whole: the old file stays until the copy is there.
        const QString copy = platform::createUniqueFile(
            QFileInfo(file.destination).absolutePath(),
            QStringLiteral(".") + QFileInfo(file.destination).fileName(), QStringLiteral("part"), &error);
        // The order of this chain matters, and each step runs only if the one before succeeded.
        // The placeholder that reserved the name is removed so that the copy finds the name free.
        // The old destination goes only after the full copy is written, and it must go, because
        // QFile::rename refuses to overwrite. The copy lies in the destination's own folder, so
        // the rename need not move data between disks.
        const bool copied = !copy.isEmpty() && QFile::remove(copy) &&
                            platform::copyFile(movie->moviePath(), copy, &error) &&
                            (!QFileInfo::exists(file.destination) || QFile::remove(file.destination)) &&
                            QFile::rename(copy, file.destination);
        if (!copied) {
            qCWarning(lcBrowserPasteboard) << "the movie" << movie->moviePath() << "was not copied to"
                                           << file.destination << error.localizedDescription();
            // After a failure the partial copy is removed, so no hidden ".part" file is left in
            // the person's folder.
            if (!copy.isEmpty())
                QFile::remove(copy);
        }
        return copied;
    }
    // Pictures are exported straight to the destination, in the type noted when the file was
    // promised; a preference changed while the replace question is open has no effect on it. A
    // missing document, or one of another class, fails the cast and counts as not written.
    const auto image = std::dynamic_pointer_cast<RKImageDocument>(file.doc);
    if (!image || !image->exportImageToURL(QUrl::fromLocalFile(file.destination), file.type) ||
        !QFileInfo::exists(file.destination)) {
        qCWarning(lcBrowserPasteboard) << "the document" << (file.doc ? file.doc->documentName() : QString())
                                       << "was not exported to" << file.destination;
        return false;
    }
    return true;
}

QStringList RKBrowserViewController::namesOfPromisedFilesDroppedAtDestination(const QString &folder,
                                                                              const QList<int> &rows,
                                                                              const QString &firstName)
{
    // This member doubles as the refusal flag: empty after the call means the folder was usable,
    // filled means it was not and names it. Clearing it first keeps a refusal from an earlier drop
    // out of this one's answer.
    mDropDestination.clear();
    if (!QFileInfo(folder).isDir() || !isWritableFilePath(folder)) {
        mDropDestination = folder;
        return {};
    }
    const qint64 format = platform::UserDefaults::standardUserDefaults().integerForKey(kDefaultDragOutFormat);
    const QString fileType = RKPreferenceUtility::getFileFormatForType(format);
    QStringList names;
    for (const int row : rows) {
        const auto document = documentAtIndex(row);
        if (!document)
            continue;
        // The file manager's name serves only while no name has been collected yet. With firstName
        // "a.png" and rows 4 and 7, row 4 is written as "a.png" and row 7 under its own promised
        // name.
        const QString name = names.isEmpty() && !firstName.isEmpty() ? firstName : promisedFileName(row);
        if (name.isEmpty())
            continue;
        const bool movie = bool(std::dynamic_pointer_cast<RKMovieDocument>(document));
        const PromisedFile file{document, QDir(folder).filePath(name), movie ? QString() : fileType};
        document->documentInfo().addToDocumentSharedBy(kDraggedOutShareCode, document->documentKey());
        // A file of that name is replaced only when the person says so.
        if (QFileInfo::exists(file.destination) || QFileInfo(file.destination).isSymLink()) {
            // A dangling link also ends up here: exists() follows links and reports it as missing,
            // which is why the link itself is tested too. The name is returned although nothing is
            // written yet, so the file manager's answer does not depend on the person's.
            mDocToBeExportedList.append(file);
            names.append(name);
        } else if (writePromisedFile(file)) {
            names.append(name);
        }
    }
    // The queue is not cleared at the start of a drop, so files of an earlier drop still waiting
    // for their question are covered by the same one.
    if (!mDocToBeExportedList.isEmpty()) {
        // Asked once the file manager has its answer: it waits for that, the question for the person.
        const bool several = rows.size() > 1;
        QTimer::singleShot(0, this, [self = QPointer(this), several] {
            if (self)
                self->askToReplacePromisedFiles(several);
        });
    }
    return names;
}

platform::DirectSave::Result RKBrowserViewController::keepPromisedFiles(const QList<int> &rows,
                                                                        const QString &folder,
                                                                        const QString &firstName)
{
    // The call has to come first, since it sets or clears mDropDestination, which is read next. A
    // refused folder gives Told, with the message following from the event loop; no names gives
    // Failed. Saved also covers files that are merely queued for the replace question.
    const QStringList names = namesOfPromisedFilesDroppedAtDestination(folder, rows, firstName);
    if (!mDropDestination.isEmpty()) {
        QTimer::singleShot(0, this, [self = QPointer(this)] {
            if (self)
                self->tellDropFolderNotWritable();
        });
        return platform::DirectSave::Result::Told;
    }
    return names.isEmpty() ? platform::DirectSave::Result::Failed : platform::DirectSave::Result::Saved;
}

void RKBrowserViewController::tellDropFolderNotWritable()
{
    // Taking the folder out of the member makes sure it is reported once. It is already empty if
    // another drop into a usable folder came in between, and the folder is tested again in case it
    // has become writable meanwhile.
    const QString folder = std::exchange(mDropDestination, QString());
    if (folder.isEmpty() || (QFileInfo(folder).isDir() && isWritableFilePath(folder)))
        return;
    QString message = platform::localized(QStringLiteral("ACCESS_PRIVILEGE_ERROR_MSG"));
    // The localized text carries a "*" where the folder's name belongs. "/media/disk" shows as
    // "disk"; the root folder has no last part, so its whole path is shown instead.
    message.replace(u'*', QFileInfo(folder).fileName().isEmpty() ? folder : QFileInfo(folder).fileName());
    RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("ACCESS_PRIVILEGE_ERROR_TITLE")), message,
        platform::localized(QStringLiteral("OK")), {}, {}, mainWindow());
}

void RKBrowserViewController::askToReplacePromisedFiles(bool severalDocuments)
{
    // Two drops in quick succession schedule two calls. The first asks about everything queued,
    // and the second then finds nothing left to ask.
    if (mDocToBeExportedList.isEmpty())
        return;
    // The wording follows the number of rows dropped, not the number of clashes: three rows with
    // one name taken get the message for several documents. The single form names the file itself.
    const QString message =
        severalDocuments ? platform::localized(QStringLiteral("Replace multiple document msg"))
                         : platform::localized(QStringLiteral("Replace document msg"))
                               .arg(QFileInfo(mDocToBeExportedList.constLast().destination).fileName());
    const int answer = RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("Replace document title")), message,
        platform::localized(QStringLiteral("Replace")), platform::localized(QStringLiteral("Cancel")), {},
        mainWindow());
    replaceDocSheetDidEnd(answer);
}

void RKBrowserViewController::replaceDocSheetDidEnd(int returnCode)
{
    // The queue is emptied before the answer is looked at, so a Cancel drops the files as well and
    // they cannot turn up in the question of a later drop.
    const QList<PromisedFile> queued = std::exchange(mDocToBeExportedList, {});
    if (returnCode != RKErrorHandler::kDefaultReturn)
        return;
    for (const PromisedFile &file : queued)
        writePromisedFile(file);
}

// Dropping in

bool RKBrowserViewController::shouldAcceptPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QString extension = info.suffix();
    // A directory passes only as a document package; any other folder is refused here, even if its
    // name ends in a picture or movie suffix. A package must still have its suffix in the lists
    // below.
    if (info.isDir() && extension != kDocumentExtension)
        return false;
    return imageExtensions().contains(extension) || movieExtensions().contains(extension);
}

bool RKBrowserViewController::shouldAcceptDrag(const QStringList &paths)
{
    // One importable file is enough to accept the drag, and an empty list is refused. The
    // unsuitable paths are not filtered out here.
    return std::any_of(paths.cbegin(), paths.cend(), &RKBrowserViewController::shouldAcceptPath);
}

bool RKBrowserViewController::setData(const QStringList &paths)
{
    // Nothing is taken while a sheet or another modal window is up.
    if ((mProgress && mProgress->isSheetVisible()) || QApplication::activeModalWidget())
        return false;
    if (!mOrganizer)
        return false;
    const QString library = platform::UserDefaults::standardUserDefaults().stringForKey(kPackageLocationKey);
    // The disk is found through the folder that holds the library. If the volume cannot be
    // determined, the import goes ahead; otherwise fewer than 67108864 bytes (64 × 1024 × 1024)
    // stops it, while exactly that many is enough.
    const QStorageInfo volume(QFileInfo(library).absolutePath());
    if (volume.isValid() && volume.bytesAvailable() < kMinimumSpaceForRecording) {
        platform::presentError(platform::localized(QStringLiteral("Import error title")),
                               platform::localized(QStringLiteral("Import error message")));
        return false;
    }
    // Nothing to import counts as taken: the caller gets true, and no progress sheet goes up.
    if (paths.isEmpty())
        return true;
    progress()->setImportPaths(paths);
    progress()->putUpProgressBarSheet(1, double(paths.size()), 1, RKBrowserProgress::kImport);
    if (paths.size() == 1)
        progress()->startSingleFileProgress();
    QVariantList entries;
    for (const QString &path : paths)
        entries.append(path);
    // Comes last, so that the paths are recorded and the sheet is up before the organizer begins.
    mOrganizer->importDocumentsAtPath(entries, RKBrowserProgress::kImport);
    return true;
}

// Copy, cut and paste

void RKBrowserViewController::copySelectedItems()
{
    addSelectedItemsToPasteboardForType(RKBrowserProgress::kCopy);
}

void RKBrowserViewController::cutSelectedItems()
{
    // Nothing is deleted at this point. The deletion waits in the completion handler of the copy,
    // so a cut whose copy fails leaves the documents where they are.
    addSelectedItemsToPasteboardForType(RKBrowserProgress::kCut);
}

void RKBrowserViewController::addSelectedItemsToPasteboardForType(int type)
{
    const QList<int> rows = selectionIndexes();
    // The enabling rules are applied here too, so the command does nothing in a collection that
    // forbids it, whichever way it was called.
    if (rows.isEmpty() || (type == RKBrowserProgress::kCut ? !shouldCutEnabled() : !shouldCopyEnabled()))
        return;
    QList<std::shared_ptr<RKDocument>> documents;
    QStringList keys;
    for (const int row : rows)
        if (auto document = documentAtIndex(row)) {
            // The key must be read before the next line moves the pointer away and leaves it null.
            // The keys are what a cut uses later, since row numbers may have shifted by then.
            keys.append(document->documentKey());
            documents.append(std::move(document));
        }
    if (documents.isEmpty())
        return;
    // An empty list replaces the paths of any earlier drop, as this run imports no files.
    progress()->setImportPaths({});
    progress()->putUpProgressBarSheet(1, double(documents.size()), 1, type);
    auto copy = std::make_shared<RKCopyToClipBoardAction>(documents);
    // The handlers hold a guarded pointer instead of this: it turns null if the browser is
    // destroyed before the copy ends, and they then do nothing.
    QPointer<RKBrowserViewController> self(this);
    // A cut counts with the copy's words.
    copy->setProgressHandler([self](double) {
        if (self)
            self->progress()->incrementProgress(RKBrowserProgress::kCopy);
    });
    // Remembered now for comparison when the copy ends. The deletion works on the shown
    // collection, so if the person has switched to another one meanwhile, the cut leaves the
    // documents in place and amounts to a copy.
    const QString collection = collectionKey();
    copy->setCompletionHandler([self, type, keys, collection](bool copied) {
        if (!self)
            return;
        // The sheet goes whatever came of the copy: a failure must not leave it up.
        self->progress()->endSheet();
        if (!copied) {
            self->putupErrorSheet(0, kSaveErrorType);
            return;
        }
        // The documents that were copied, wherever they stand now: captures may have come meanwhile.
        if (type == RKBrowserProgress::kCut && self->collectionKey() == collection)
            self->deleteDocumentsWithKeys(keys, false);
    });
    // Started only once both handlers are set, so neither progress nor completion can be missed,
    // however soon they come.
    copy->executeAction();
}

void RKBrowserViewController::pasteSelectedItems(int activeCollectionMediaType)
{
    if (!mOrganizer)
        return;
    const std::optional<QVariantList> copied =
        RKPasteboard::pasteboard().propertyListForType(kRavikDocumentType);
    if (!copied)
        return;
    QVariantList paths;
    // The clipboard carries paths, and pasting imports those files anew. An entry without a path,
    // or whose file has gone since it was copied, is passed over silently.
    for (const QVariant &entry : *copied) {
        const QVariantMap document = entry.toMap();
        const QString path = document.value(kkDocumentPath).toString();
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        // With 2 every entry is taken; with 1 only entries of media type 1 are, and one of type 0
        // is skipped. An entry without a media type reads as 0.
        if (activeCollectionMediaType == 2 ||
            document.value(kkDocumentMediaType).toInt() == activeCollectionMediaType)
            paths.append(path);
    }
    // The sheet goes up only when there is something to import; the organizer is called in either
    // case.
    if (!paths.isEmpty()) {
        progress()->setImportPaths({});
        progress()->putUpProgressBarSheet(1, double(paths.size()), 1, RKBrowserProgress::kPaste);
    }
    mOrganizer->importDocumentsAtPath(paths, RKBrowserProgress::kPaste);
}
