/*
 * Turns an argument list into one thumbnail or preview and an exit code. run() checks the mode and
 * the argument count, then that the package is a folder, and only then branches: a preview is
 * handed whole to a previewer, the caller's or the module's, while a thumbnail is found, scaled
 * and written here. The output of a thumbnail is touched last, once its data is complete, so an
 * earlier failure leaves it as it was.
 */
#include "QuickLook/RKPreviewCommandLine.h"

#include "QuickLook/RKPngThumbnail.h"
#include "QuickLook/RKPreviewModule.h"
#include "QuickLook/RKThumbnailGenerator.h"

#include "Platform/Foundation/FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

void RKPreviewCommandLine::say(std::FILE *stream, const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stream);
    // Flushed at once: a request that runs out of time ends in _exit(), which drops whatever stdio
    // still holds.
    std::fflush(stream);
}

QUrl RKPreviewCommandLine::packageUrl(const QString &argument)
{
    const QUrl url(argument);
    // A plain path such as /tmp/a parses as a URL without a scheme, so it is not a local file URL
    // and is made absolute against the working directory below.
    if (url.isLocalFile())
        return url;
    return QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath());
}

// The whole file or nothing: the data goes to a file beside the output, which takes the output's name when
// complete. It is not forced to the disk first (a file manager's thumbnail is its cache's, made again at
// need), which would cost a file manager more than the thumbnail itself.
bool RKPreviewCommandLine::writeOutput(const QString &path, const QByteArray &data, QString *reason)
{
    if (QFileInfo(path).isDir()) {
        *reason = QStringLiteral("it is a folder");
        return false;
    }
    return platform::replaceFileUnsynced(path, data, reason);
}

QString RKPreviewCommandLine::usage()
{
    return QStringLiteral("usage: QuickLookPreview --thumbnail <package> <output.png> <size>\n"
                          "       QuickLookPreview --preview <package> <output.pdf>\n"
                          "       QuickLookPreview --preview-png <package> <output.png>");
}

bool RKPreviewCommandLine::asksForPreview(const QStringList &arguments)
{
    // value(0) is an empty string for an empty list, so a call without arguments matches no mode
    // and run() answers it with the usage.
    const QString mode = arguments.value(0);
    return mode == QLatin1String("--preview") || mode == QLatin1String("--preview-png");
}

int RKPreviewCommandLine::run(const QStringList &arguments, std::FILE *out, std::FILE *err,
                              DocumentPreviewer previewer)
{
    const QString mode = arguments.value(0);
    const bool thumbnail = mode == QLatin1String("--thumbnail");
    const bool preview = asksForPreview(arguments);
    // The mode counts as an argument: four for a thumbnail with its size, three for a preview, so
    // a size after a preview's output is a usage error.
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
        // A previewer passed in wins, and the module is then not loaded. The reason is filled only
        // by a failed load.
        const RKPreviewModule::Entries *module = previewer ? nullptr : RKPreviewModule::load(&reason);
        if (module)
            previewer = module->previewer;
        if (!previewer) {
            say(err, QStringLiteral("%1: documents cannot be drawn: %2").arg(name, reason));
            return PreviewsUnavailable;
        }
        return previewer(mode, package, output, out, err);
    }

    bool numeric = false;
    const int size = arguments.at(3).toInt(&numeric);
    // toInt() also clears the flag for a number too large for an int. Of the numbers that parse, 0
    // and 4097 are refused, 1 and 4096 pass.
    if (!numeric || size < 1 || size > kLargestThumbnail) {
        say(err, QStringLiteral("QuickLookPreview: the size must be a number from 1 to %1, not \"%2\"")
                     .arg(kLargestThumbnail)
                     .arg(arguments.at(3)));
        return UsageError;
    }
    const QString file = RKThumbnailGenerator::thumbnailFile(packageUrl(package).toLocalFile());
    QByteArray data;
    if (!file.isEmpty()) {
        // A PNG, as the documents write, without Qt's graphics; anything else through the module.
        data = RKPngThumbnail::thumbnail(file, size);
        QString reason;
        const RKPreviewModule::Entries *module = data.isEmpty() ? RKPreviewModule::load(&reason) : nullptr;
        if (module)
            data = module->thumbnailer(file, size);
    }
    // Empty in each of these cases: no thumbnail file was found, the module did not load, or
    // neither way could read the picture.
    if (data.isEmpty()) {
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
