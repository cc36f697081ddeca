#include "QuickLook/RKPreviewCommandLine.h"

#include "QuickLook/RKPreviewRequest.h"
#include "QuickLook/RKQuickLookGenerator.h"
#include "QuickLook/RKThumbnailRequest.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {

void say(std::FILE *stream, const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stream);
    std::fflush(stream);
}

QUrl packageUrl(const QString &argument)
{
    const QUrl url(argument);
    if (url.isLocalFile())
        return url;
    return QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath());
}

// The whole file or nothing: the data goes to a file beside the output and takes its place when complete.
bool writeOutput(const QString &path, const QByteArray &data, QString *reason)
{
    if (QFileInfo(path).isDir()) {
        *reason = QStringLiteral("it is a folder");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

} // namespace

QString RKPreviewCommandLine::usage()
{
    return QStringLiteral("usage: QuickLookPreview --thumbnail <package> <output.png> <size>\n"
                          "       QuickLookPreview --preview <package> <output.pdf>\n"
                          "       QuickLookPreview --preview-png <package> <output.png>");
}

int RKPreviewCommandLine::run(const QStringList &arguments, std::FILE *out, std::FILE *err)
{
    const QString mode = arguments.value(0);
    const bool thumbnail = mode == QLatin1String("--thumbnail");
    const bool preview = mode == QLatin1String("--preview") || mode == QLatin1String("--preview-png");
    if ((!thumbnail && !preview) || arguments.size() != (thumbnail ? 4 : 3)) {
        say(err, usage());
        return UsageError;
    }
    const QString package = arguments.at(1);
    const QString output = arguments.at(2);
    const QString name = QStringLiteral("QuickLookPreview: %1").arg(package);
    if (!QFileInfo(packageUrl(package).toLocalFile()).isDir()) {
        say(err, QStringLiteral("%1: not a document package (no such folder)").arg(name));
        return UnreadablePackage;
    }

    QByteArray data;
    if (thumbnail) {
        bool numeric = false;
        const int size = arguments.at(3).toInt(&numeric);
        if (!numeric || size < 1 || size > kLargestThumbnail) {
            say(err, QStringLiteral("QuickLookPreview: the size must be a number from 1 to %1, not \"%2\"")
                         .arg(kLargestThumbnail)
                         .arg(arguments.at(3)));
            return UsageError;
        }
        RKThumbnailRequest request(size);
        if (RKQuickLookGenerator::GenerateThumbnailForURL(packageUrl(package), request) != 0 ||
            (data = request.pngData()).isEmpty()) {
            say(err, QStringLiteral("%1: the package holds no readable thumbnail").arg(name));
            return UnreadablePackage;
        }
    } else {
        RKPreviewRequest request(mode == QLatin1String("--preview-png") ? RKPreviewRequest::Format::Png
                                                                        : RKPreviewRequest::Format::Pdf);
        platform::Error error;
        const qint64 result =
            RKQuickLookGenerator::GeneratePreviewForURL(packageUrl(package), request, &error);
        if (request.hasURLRepresentation()) {
            const QString movie = request.urlRepresentation().toLocalFile();
            if (!QFileInfo(movie).isFile()) {
                say(err, QStringLiteral("%1: the movie document's movie file is missing").arg(name));
                return UnreadablePackage;
            }
            say(out, movie);
            return Success;
        }
        data = request.data();
        if (data.isEmpty()) {
            say(err, error ? QStringLiteral("%1: the document cannot be read: %2")
                                 .arg(name, error.localizedDescription())
                           : QStringLiteral("%1: the document has no canvas to draw").arg(name));
            return UnreadablePackage;
        }
        if (result != 0) {
            // What could be read is shown; the status says the rest could not.
            QString reason;
            if (!writeOutput(output, data, &reason)) {
                say(err, QStringLiteral("QuickLookPreview: %1 cannot be written: %2").arg(output, reason));
                return OutputNotWritten;
            }
            say(err, QStringLiteral("%1: the document was read only in part: %2")
                         .arg(name, error.localizedDescription()));
            say(out, output);
            return UnreadablePackage;
        }
    }
    QString reason;
    if (!writeOutput(output, data, &reason)) {
        say(err, QStringLiteral("QuickLookPreview: %1 cannot be written: %2").arg(output, reason));
        return OutputNotWritten;
    }
    if (preview)
        say(out, output);
    return Success;
}
