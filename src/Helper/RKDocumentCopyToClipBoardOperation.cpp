#include "Helper/RKDocumentCopyToClipBoardOperation.h"

#include "Helper/HelperLogging.h"
#include "Helper/RKCapturedDocument.h"
#include "Helper/RKHelperFiles.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Imaging/PngEncoder.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <cmath>

namespace {

// The helper's private folder for the files it puts on the clipboard.
const QString kClipboardFolderName = QStringLiteral("Clipboard");

} // namespace

RKDocumentCopyToClipBoardOperation::RKDocumentCopyToClipBoardOperation(
    QList<std::shared_ptr<RKCapturedDocument>> documents, QString fileExtension)
    : mDocuments(std::move(documents)), mFileExtension(std::move(fileExtension))
{
}

QImage RKDocumentCopyToClipBoardOperation::scaleDown(const QImage &image, qint64 scaleFactor)
{
    if (image.isNull() || scaleFactor <= 0)
        return image;
    const float scale = 1.0f / float(scaleFactor);
    // The scaled extent covers every scaled pixel, as a transformed picture's extent does.
    const QSize size(std::max(1, int(std::ceil(float(image.width()) * scale))),
                     std::max(1, int(std::ceil(float(image.height()) * scale))));
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QStringList RKDocumentCopyToClipBoardOperation::main()
{
    if (mCancelled)
        return {};
    QStringList paths;
    QByteArray lastPicture;
    for (const std::shared_ptr<RKCapturedDocument> &document : std::as_const(mDocuments)) {
        if (!document)
            continue;
        // A file of its own in this user's private folder, made without following links: nothing another
        // user planted in the shared temporary folder is ever written through.
        platform::Error error;
        const QString path = platform::createPrivateTemporaryFile(
            kClipboardFolderName, document->documentName(), mFileExtension, &error);
        if (path.isEmpty()) {
            qCWarning(lcHelper) << "no file for the capture on the clipboard:"
                                << error.localizedDescription();
            continue;
        }
        const bool scaled = mImageScaleDownIsRequired && document->imageScaleFactor() > 1;
        const QByteArray data = scaled ? platform::PngEncoder().encode(scaleDown(
                                             document->documentImage(), document->imageScaleFactor()))
                                       : document->pngData();
        if (!RKHelperFiles::writeFile(data, path)) {
            qCWarning(lcHelper) << "the capture could not be exported to" << path << "for the clipboard";
            continue;
        }
        paths.append(path);
        lastPicture = data;
    }
    if (paths.isEmpty())
        return paths;
    auto *clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        qCWarning(lcHelper) << "no clipboard to copy the capture to";
        return {};
    }
    // Only what is there is offered: the files written, and the picture of the last one as it is.
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : std::as_const(paths))
        urls.append(QUrl::fromLocalFile(path));
    mime->setUrls(urls);
    mime->setData(QStringLiteral("image/png"), lastPicture);
    clipboard->setMimeData(mime);
    return paths;
}
