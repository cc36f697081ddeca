#pragma once

#include <QStringList>

#include <cstdio>

// The generator's command line, as the desktop's thumbnailer entry and previewers run it:
//   QuickLookPreview --thumbnail <package> <output.png> <size>
//   QuickLookPreview --preview <package> <output.pdf>
//   QuickLookPreview --preview-png <package> <output.png>
// The package is a path or a file URL. A preview prints the file that shows it: the output, or a movie
// document's own movie. Every failure is said on the error stream, and nothing is written then.
class RKPreviewCommandLine {
public:
    enum ExitCode { Success = 0, UsageError = 1, UnreadablePackage = 2, OutputNotWritten = 3, TimedOut = 4 };

    // Thumbnails are asked for up to this size.
    static constexpr int kLargestThumbnail = 4096;

    static int run(const QStringList &arguments, std::FILE *out = stdout, std::FILE *err = stderr);
    static QString usage();
};
