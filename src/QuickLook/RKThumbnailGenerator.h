#pragma once

#include <QString>

class RKThumbnailRequest;

// The thumbnail of a document package: the first picture of its thumbnail folder. It needs no document
// code, so that the file managers' thumbnailer, which starts the generator once per file, loads only what
// reading and scaling a picture needs.
class RKThumbnailGenerator {
public:
    // The package's thumbnail folder, as the documents write it.
    static inline const QString kThumbnailFolder = QStringLiteral("Thumbnail");
    // Files larger than this are not read as a thumbnail.
    static constexpr qint64 kMaximumThumbnailFileSize = 64 * 1024 * 1024;

    // Answers 0 when the picture was set on the request, -1 when none could be read.
    static int generate(const QString &packagePath, RKThumbnailRequest &request);
};
