#pragma once

#include <QString>

// Where a document package keeps its thumbnail: the first entry of its thumbnail folder. It needs no
// document code, so that the file managers' thumbnailer, which starts the generator once per file, loads
// only what reading and scaling a picture needs.
class RKThumbnailGenerator {
public:
    // The package's thumbnail folder, as the documents write it.
    static inline const QString kThumbnailFolder = QStringLiteral("Thumbnail");
    // Files larger than this are not read as a thumbnail.
    static constexpr qint64 kMaximumThumbnailFileSize = 64 * 1024 * 1024;

    // The first entry of the folder as the file system lists it, when it is a plain file (a pipe or a
    // device would never end) of no more than the largest size; empty otherwise.
    static QString thumbnailFile(const QString &packagePath);
};
