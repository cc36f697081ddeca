#include "QuickLook/RKPreviewCommandLine.h"

#include "QuickLook/RKPreviewModule.h"
#include "QuickLook/RKThumbnailGenerator.h"
#include "QuickLook/RKThumbnailRequest.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

void RKPreviewCommandLine::say(std::FILE *stream, const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stream);
    std::fflush(stream);
}

QUrl RKPreviewCommandLine::packageUrl(const QString &argument)
{
    const QUrl url(argument);
    if (url.isLocalFile())
        return url;
    return QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath());
}

// The whole file or nothing: the data goes to a file beside the output and takes its place when complete.
bool RKPreviewCommandLine::writeOutput(const QString &path, const QByteArray &data, QString *reason)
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

QString RKPreviewCommandLine::usage()
{
    return QStringLiteral("usage: QuickLookPreview --thumbnail <package> <output.png> <size>\n"
                          "       QuickLookPreview --preview <package> <output.pdf>\n"
                          "       QuickLookPreview --preview-png <package> <output.png>");
}

bool RKPreviewCommandLine::asksForPreview(const QStringList &arguments)
{
    const QString mode = arguments.value(0);
    return mode == QLatin1String("--preview") || mode == QLatin1String("--preview-png");
}

int RKPreviewCommandLine::run(const QStringList &arguments, std::FILE *out, std::FILE *err,
                              DocumentPreviewer previewer)
{
    const QString mode = arguments.value(0);
    const bool thumbnail = mode == QLatin1String("--thumbnail");
    const bool preview = asksForPreview(arguments);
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

    if (preview) {
        QString reason;
        if (!previewer)
            previewer = RKPreviewModule::documentPreviewer(&reason);
        if (!previewer) {
            say(err, QStringLiteral("%1: documents cannot be drawn: %2").arg(name, reason));
            return PreviewsUnavailable;
        }
        return previewer(mode, package, output, out, err);
    }

    bool numeric = false;
    const int size = arguments.at(3).toInt(&numeric);
    if (!numeric || size < 1 || size > kLargestThumbnail) {
        say(err, QStringLiteral("QuickLookPreview: the size must be a number from 1 to %1, not \"%2\"")
                     .arg(kLargestThumbnail)
                     .arg(arguments.at(3)));
        return UsageError;
    }
    RKThumbnailRequest request(size);
    QByteArray data;
    if (RKThumbnailGenerator::generate(packageUrl(package).toLocalFile(), request) != 0 ||
        (data = request.pngData()).isEmpty()) {
        say(err, QStringLiteral("%1: the package holds no readable thumbnail").arg(name));
        return UnreadablePackage;
    }
    QString reason;
    if (!writeOutput(output, data, &reason)) {
        say(err, QStringLiteral("QuickLookPreview: %1 cannot be written: %2").arg(output, reason));
        return OutputNotWritten;
    }
    return Success;
}
