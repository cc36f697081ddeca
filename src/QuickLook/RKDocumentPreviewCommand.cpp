/*
 * Draws a document into an output file, or names the movie file of a movie document, and turns the
 * outcome into an exit code. The generator fills the request, and run() then reads the answer from
 * it. On out goes just one path, the movie's or the output's; explanations go to err.
 */
#include "QuickLook/RKDocumentPreviewCommand.h"

#include "Platform/Foundation/Error.h"
#include "QuickLook/RKPreviewCommandLine.h"
#include "QuickLook/RKPreviewRequest.h"
#include "QuickLook/RKQuickLookGenerator.h"
#include "QuickLook/RKThumbnailRequest.h"

#include <QFileInfo>

int RKDocumentPreviewCommand::run(const QString &mode, const QString &package, const QString &output,
                                  std::FILE *out, std::FILE *err)
{
    using Line = RKPreviewCommandLine;
    const QString name = QStringLiteral("QuickLookPreview: %1").arg(package);
    RKPreviewRequest request(mode == QLatin1String("--preview-png") ? RKPreviewRequest::Format::Png
                                                                    : RKPreviewRequest::Format::Pdf);
    platform::Error error;
    // The result is not acted on yet: a document read only in part can still have given data worth
    // writing.
    const qint64 result =
        RKQuickLookGenerator::GeneratePreviewForURL(Line::packageUrl(package), request, &error);
    // Asked before the data, since a movie document is answered with its file's path and nothing
    // is written to output.
    if (request.hasURLRepresentation()) {
        const QString movie = request.urlRepresentation().toLocalFile();
        if (!QFileInfo(movie).isFile()) {
            Line::say(err, QStringLiteral("%1: the movie document's movie file is missing").arg(name));
            return Line::UnreadablePackage;
        }
        Line::say(out, movie);
        return Line::Success;
    }
    const QByteArray data = request.data();
    if (data.isEmpty()) {
        Line::say(err, error ? QStringLiteral("%1: the document cannot be read: %2")
                                   .arg(name, error.localizedDescription())
                             : QStringLiteral("%1: the document has no canvas to draw").arg(name));
        return Line::UnreadablePackage;
    }
    QString reason;
    if (!Line::writeOutput(output, data, &reason)) {
        Line::say(err, QStringLiteral("QuickLookPreview: %1 cannot be written: %2").arg(output, reason));
        return Line::OutputNotWritten;
    }
    // Comes after the write, so the caller gets both the drawing's path and a failing status.
    if (result != 0) {
        // What could be read is shown; the status says the rest could not.
        Line::say(err, QStringLiteral("%1: the document was read only in part: %2")
                           .arg(name, error.localizedDescription()));
        Line::say(out, output);
        return Line::UnreadablePackage;
    }
    Line::say(out, output);
    return Line::Success;
}

// An empty array is the one sign of failure; no reason is passed on.
QByteArray RKDocumentPreviewCommand::thumbnail(const QString &file, int maximumSize)
{
    RKThumbnailRequest request(maximumSize);
    return RKQuickLookGenerator::thumbnailFromFile(file, request) == 0 ? request.pngData() : QByteArray();
}
