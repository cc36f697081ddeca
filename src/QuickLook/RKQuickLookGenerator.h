#pragma once

#include "Platform/Foundation/Error.h"

#include <QUrl>

class RKPreviewRequest;
class RKThumbnailRequest;

// The two requests of the file managers and previewers, on a document package. Nothing is kept between
// requests: each preview reads and draws a document object of its own.
class RKQuickLookGenerator {
public:
    // An image document is drawn, canvas origin at the page's lower-left corner, into a context of the
    // canvas's size; a movie document hands over its movie file. Answers 0, or the code of the error the
    // document's XML gave (what could be read is drawn all the same); the error itself goes to *error.
    static qint64 GeneratePreviewForURL(const QUrl &url, RKPreviewRequest &request,
                                        platform::Error *error = nullptr);
    // The first picture of the package's thumbnail folder (RKThumbnailGenerator). Answers 0 when it was
    // set, -1 when none could be read.
    static int GenerateThumbnailForURL(const QUrl &url, RKThumbnailRequest &request);
    // The same from the picture file itself, of any kind Qt reads.
    static int thumbnailFromFile(const QString &path, RKThumbnailRequest &request);
    // A request does nothing with a cancellation: a generation always runs to its end.
    static void CancelPreviewGeneration() {}
    static void CancelThumbnailGeneration() {}
};
