/*
 * Copies a captured image document to the clipboards by way of an exported file. The callback
 * given to the engine stores the document and then runs the export, which offers the new file to
 * the system clipboard and puts its path on the in-app pasteboard. One handler serves every call
 * of that callback, so the path it remembers lets each successful copy delete the file of the one
 * before.
 */
#include "Capture/RKCaptureClipBoardHandler.h"

#include "Capture/CaptureLogging.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEngine.h"
#include "Engine/RKPasteboard.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKPreferenceUtility.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

namespace {
const QString kFileFormat = QStringLiteral("FileFormat");
const QString kCaptureFolderName = QStringLiteral("RavikCapture");
} // namespace

void RKCaptureClipBoardHandler::setCaptureClipBoardForDocument(std::shared_ptr<RKDocument> document)
{
    mDocumentToPaste = std::move(document);
}

bool RKCaptureClipBoardHandler::setUpCaptureClipBoard()
{
    // A null pointer and a document of another kind both fail this cast, so neither clipboard is
    // touched.
    const auto image = std::dynamic_pointer_cast<RKImageDocument>(mDocumentToPaste);
    if (!image)
        return false;
    const qint64 format = platform::UserDefaults::standardUserDefaults().integerForKey(kFileFormat);
    const QString extension = RKPreferenceUtility::getFileExtensionForType(format);
    const QString fileType = RKPreferenceUtility::getFileFormatForType(format);
    // A name of its own in this user's private folder: nothing another user planted is ever written
    // through, and the capture before keeps its file until this one is on the clipboard.
    platform::Error error;
    const QString path =
        platform::createPrivateTemporaryFile(kCaptureFolderName, image->documentName(), extension, &error);
    if (path.isEmpty()) {
        qCWarning(lcCapture) << "no file for the new capture on the clipboard:"
                             << error.localizedDescription();
        return false;
    }
    // An export that reports success but leaves an empty file counts as failed too.
    if (!image->exportImageToURL(QUrl::fromLocalFile(path), fileType) || QFileInfo(path).size() == 0) {
        qCWarning(lcCapture) << "the new capture could not be exported to" << path << "for the clipboard";
        QFile::remove(path);
        return false;
    }

    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(path)});
    // The file's bytes under the type they really are (the user's format), never under another one.
    QFile file(path);
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
        mime->setData(QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name(),
                      file.readAll());
    // QClipboard takes ownership of the mime data, so it is deleted here only when there is no
    // clipboard to take it.
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(mime);
    else
        delete mime;

    RKPasteboard &pasteboard = RKPasteboard::pasteboard();
    pasteboard.declareTypes({kRavikImageAnnotationType}, this);
    pasteboard.setPropertyList({path}, kRavikImageAnnotationType);
    // Runs after the new path has been handed out; on the first copy the remembered path is empty
    // and nothing is removed.
    if (!mExportedPath.isEmpty() && mExportedPath != path)
        QFile::remove(mExportedPath);
    mExportedPath = path;
    return true;
}

void RKCaptureClipBoardHandler::installInEngine(RKEngine &engine)
{
    // The lambda's copy of this shared pointer keeps the handler, and with it the remembered path,
    // alive between captures.
    auto handler = std::make_shared<RKCaptureClipBoardHandler>();
    engine.setCaptureClipBoardHandler([handler](const std::shared_ptr<RKDocument> &document) {
        handler->setCaptureClipBoardForDocument(document);
        handler->setUpCaptureClipBoard();
    });
}
