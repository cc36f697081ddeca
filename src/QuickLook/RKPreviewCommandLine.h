#pragma once

#include <QStringList>
#include <QUrl>

#include <cstdio>

// The generator's command line, as the desktop's thumbnailer entry and previewers run it:
//   QuickLookPreview --thumbnail <package> <output.png> <size>
//   QuickLookPreview --preview <package> <output.pdf>
//   QuickLookPreview --preview-png <package> <output.png>
// The package is a path or a file URL. A preview prints the file that shows it: the output, or a movie
// document's own movie. Every failure is said on the error stream, and nothing is written then.
//
// Thumbnails need nothing but the picture in the package; previews draw the document, which the program
// loads from its document preview module only when one is asked for (RKPreviewModule), so that a file
// manager's thumbnail, one process per file, does not pay for bringing in the drawing code.
class RKPreviewCommandLine {
public:
    enum ExitCode {
        Success = 0,
        UsageError = 1,
        UnreadablePackage = 2,
        OutputNotWritten = 3,
        TimedOut = 4,
        PreviewsUnavailable = 5
    };

    // Thumbnails are asked for up to this size.
    static constexpr int kLargestThumbnail = 4096;

    // The preview of an image or movie document: the mode ("--preview" or "--preview-png"), the package
    // (a path or a file URL) and the output; answers the exit code.
    using DocumentPreviewer = int (*)(const QString &mode, const QString &package, const QString &output,
                                      std::FILE *out, std::FILE *err);

    // With no previewer given, a preview loads the program's document preview module.
    static int run(const QStringList &arguments, std::FILE *out = stdout, std::FILE *err = stderr,
                   DocumentPreviewer previewer = nullptr);
    static QString usage();

    // Whether the arguments ask for a preview rather than a thumbnail (the preview needs a
    // QGuiApplication; the thumbnail does not).
    static bool asksForPreview(const QStringList &arguments);

    // What both halves share: a line on a stream, the package's URL from an argument, and the output
    // written whole or not at all.
    static void say(std::FILE *stream, const QString &text);
    static QUrl packageUrl(const QString &argument);
    static bool writeOutput(const QString &path, const QByteArray &data, QString *reason);
};
