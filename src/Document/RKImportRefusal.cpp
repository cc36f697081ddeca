/*
 * Judges a file by its own content before it is imported. The media type picks the one check that
 * runs: a movie must open and be playable, a picture must fit the read limit, and a file of
 * another type is not checked.
 */
#include "Document/RKImportRefusal.h"

#include "Document/RKDocumentKeys.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Imaging/ImageReadLimit.h"
#include "Platform/Imaging/ImageSource.h"
#include "Platform/Media/MovieFile.h"

namespace RKImportRefusal {

QString forFile(const QString &path, int mediaType)
{
    if (mediaType == kDocumentMediaTypeMovie) {
        const std::unique_ptr<platform::MovieFile> movie = platform::MovieFile::open(path);
        if (!movie || !movie->isPlayable())
            return platform::localized(QStringLiteral("Import refused movie"));
        return {};
    }
    if (mediaType == kDocumentMediaTypeImage) {
        // The header alone: nothing of the picture is decoded.
        const auto source = platform::ImageSource::imageSourceWithPath(path);
        // Without a source there is no size to judge, so that file is not refused here.
        if (source && !platform::fitsImageReadLimit(source->pixelSize()))
            return platform::localized(QStringLiteral("Import refused too large"))
                .arg(source->pixelSize().width())
                .arg(source->pixelSize().height());
    }
    return {};
}

} // namespace RKImportRefusal
