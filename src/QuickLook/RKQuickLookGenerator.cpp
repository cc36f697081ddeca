/*
 * Answers a request on a package by filling the request object. A preview goes by the document's
 * type: a movie sets a URL, an image is parsed and drawn into the context the request makes. A
 * thumbnail goes from the package to its picture file, through Qt's reader and into the request,
 * which scales it.
 */
#include "QuickLook/RKQuickLookGenerator.h"

#include "Document/RKDocumentKeys.h"
#include "Document/RKImageQuicklookDocument.h"
#include "Document/RKMovieDocument.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "QuickLook/RKPreviewRequest.h"
#include "QuickLook/RKThumbnailGenerator.h"
#include "QuickLook/RKThumbnailRequest.h"

#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcQuickLook, "ravik.quicklook")

namespace {

QString packagePath(const QUrl &url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    // "/a/b//" becomes "/a/b", while the size check keeps the root "/" from becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

qint64 RKQuickLookGenerator::GeneratePreviewForURL(const QUrl &url, RKPreviewRequest &request,
                                                   platform::Error *error)
{
    const QString package = packagePath(url);
    const int mediaType = RKDocument::documentTypeFromFilepath(package);
    if (mediaType == kDocumentMediaTypeMovie) {
        request.setURLRepresentation(QUrl::fromLocalFile(RKMovieDocument::movieFilepath(package)));
        return 0;
    }
    // Any other type answers 0 with the request untouched, so the return value alone does not tell
    // that something was drawn.
    if (mediaType != kDocumentMediaTypeImage)
        return 0;

    auto document = std::make_shared<RKImageQuicklookDocument>();
    document->readSummary(package);
    document->initMembers();
    const platform::Error parseError = document->startParsing(package + kRavikXmlFile);
    if (parseError) {
        qCWarning(lcQuickLook) << "The document" << package
                               << "was read in part:" << parseError.localizedDescription();
        if (error)
            *error = parseError;
    }
    const QRectF canvas = document->getCanvasRect();
    // Null for an empty or oversized canvas: nothing is drawn then, and the return value still
    // speaks only of the parsing.
    if (platform::GraphicsContext *context = request.createContext(canvas.size())) {
        context->saveGraphicsState();
        // Moves the canvas's own origin to the context's: a canvas starting at (-50, 20) is
        // shifted by (50, -20).
        context->concatTransform(QTransform::fromTranslate(-canvas.x(), -canvas.y()));
        document->drawDocumentInRect(canvas, *context);
        context->restoreGraphicsState();
        // Encodes the drawing; the request's data() is not complete before this.
        request.flushContext();
    }
    return parseError ? parseError.code() : 0;
}

int RKQuickLookGenerator::GenerateThumbnailForURL(const QUrl &url, RKThumbnailRequest &request)
{
    const QString path = RKThumbnailGenerator::thumbnailFile(packagePath(url));
    return path.isEmpty() ? -1 : thumbnailFromFile(path, request);
}

int RKQuickLookGenerator::thumbnailFromFile(const QString &path, RKThumbnailRequest &request)
{
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return -1;
    QImageReader reader(&input);
    const QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(lcQuickLook) << "The thumbnail" << path << "cannot be read:" << reader.errorString();
        return -1;
    }
    request.setImage(image);
    return 0;
}
