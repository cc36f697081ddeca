// The browser's documents leaving and entering the library: dragged out as exported files, files dropped
// in and imported, and documents copied, cut and pasted.
#include "Library/Views/RKBrowserViewController.h"

#include "Document/RKCopyToClipBoardAction.h"
#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Document/RKMovieDocument.h"
#include "Engine/RKPasteboard.h"
#include "Library/RKCollection.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKBrowserProgress.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKPreferenceUtility.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStorageInfo>

Q_LOGGING_CATEGORY(lcBrowserPasteboard, "ravik.library.browser.pasteboard")

namespace {

const QString kDefaultDragOutFormat = QStringLiteral("DefaultDragOutFormat");
// The files a drag hands out: this user's own folder, emptied at each drag.
const QString kDraggedFilesFolder = QStringLiteral("RavikDraggedFiles");
// An import needs this much room on the library's disk.
constexpr qint64 kMinimumSpaceForRecording = 67108864;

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
    platform::Error error;
    const QString folder = platform::privateTemporaryFolder(kDraggedFilesFolder, &error);
    if (folder.isEmpty() || !platform::clearFolder(folder, &error)) {
        qCWarning(lcBrowserPasteboard) << "no folder for the dragged files:" << error.localizedDescription();
        return {};
    }
    const qint64 format = platform::UserDefaults::standardUserDefaults().integerForKey(kDefaultDragOutFormat);
    const QString extension = RKPreferenceUtility::getFileExtensionForType(format);
    const QString fileType = RKPreferenceUtility::getFileFormatForType(format);
    QList<QUrl> files;
    for (const int row : rows) {
        const auto document = documentAtIndex(row);
        if (!document)
            continue;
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
    if (!image->exportImageToURL(QUrl::fromLocalFile(path),
                                 RKPreferenceUtility::getFileFormatForType(kTiffFormat)) ||
        !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcBrowserPasteboard)
            << "the document" << image->documentName() << "was not exported as TIFF";
        return {};
    }
    return file.readAll();
}

// Dropping in

bool RKBrowserViewController::shouldAcceptPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QString extension = info.suffix();
    if (info.isDir() && extension != kDocumentExtension)
        return false;
    return imageExtensions().contains(extension) || movieExtensions().contains(extension);
}

bool RKBrowserViewController::shouldAcceptDrag(const QStringList &paths)
{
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
    const QStorageInfo volume(QFileInfo(library).absolutePath());
    if (volume.isValid() && volume.bytesAvailable() < kMinimumSpaceForRecording) {
        platform::presentError(platform::localized(QStringLiteral("Import error title")),
                               platform::localized(QStringLiteral("Import error message")));
        return false;
    }
    if (paths.isEmpty())
        return true;
    progress()->setImportPaths(paths);
    progress()->putUpProgressBarSheet(1, double(paths.size()), 1, RKBrowserProgress::kImport);
    if (paths.size() == 1)
        progress()->startSingleFileProgress();
    QVariantList entries;
    for (const QString &path : paths)
        entries.append(path);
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
    addSelectedItemsToPasteboardForType(RKBrowserProgress::kCut);
}

void RKBrowserViewController::addSelectedItemsToPasteboardForType(int type)
{
    const QList<int> rows = selectionIndexes();
    if (rows.isEmpty() || (type == RKBrowserProgress::kCut ? !shouldCutEnabled() : !shouldCopyEnabled()))
        return;
    QList<std::shared_ptr<RKDocument>> documents;
    QStringList keys;
    for (const int row : rows)
        if (auto document = documentAtIndex(row)) {
            keys.append(document->documentKey());
            documents.append(std::move(document));
        }
    if (documents.isEmpty())
        return;
    progress()->setImportPaths({});
    progress()->putUpProgressBarSheet(1, double(documents.size()), 1, type);
    auto copy = std::make_shared<RKCopyToClipBoardAction>(documents);
    QPointer<RKBrowserViewController> self(this);
    // A cut counts with the copy's words.
    copy->setProgressHandler([self](double) {
        if (self)
            self->progress()->incrementProgress(RKBrowserProgress::kCopy);
    });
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
    for (const QVariant &entry : *copied) {
        const QVariantMap document = entry.toMap();
        const QString path = document.value(kkDocumentPath).toString();
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        if (activeCollectionMediaType == 2 ||
            document.value(kkDocumentMediaType).toInt() == activeCollectionMediaType)
            paths.append(path);
    }
    if (!paths.isEmpty()) {
        progress()->setImportPaths({});
        progress()->putUpProgressBarSheet(1, double(paths.size()), 1, RKBrowserProgress::kPaste);
    }
    mOrganizer->importDocumentsAtPath(paths, RKBrowserProgress::kPaste);
}
