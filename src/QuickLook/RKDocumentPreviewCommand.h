#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// The preview half of the generator's command line (RKPreviewCommandLine): the document drawn into the
// output as a PDF page or a picture, or a movie document's movie named. It is what the document preview
// module hands the program.
class RKDocumentPreviewCommand {
public:
    // The mode is "--preview" or "--preview-png"; answers the command line's exit code.
    static int run(const QString &mode, const QString &package, const QString &output, std::FILE *out,
                   std::FILE *err);
    // The thumbnail of a picture of any kind Qt reads (RKThumbnailRequest), as PNG; empty when the file
    // cannot be read.
    static QByteArray thumbnail(const QString &file, int maximumSize);
};
