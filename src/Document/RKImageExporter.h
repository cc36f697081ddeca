#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

namespace platform {
class CIImage;
}

// Writes one picture as a file of a given image type (a type identifier such as "public.png"); every
// export path of the program ends here: document exports, thumbnails, the clipboard copy, web pages.
class RKImageExporter {
public:
    // Renders the filter-layer image over its extent and writes it without properties. False when the
    // type cannot be written, the image renders to nothing or the file cannot be written.
    bool exportWithType(const platform::CIImage &image, const QString &type, const QUrl &url) const;
    // Writes the bitmap with the orientation tag (1 to 8; 0 writes none) where the type has a place for
    // one. The orientation comes with each call: concurrent exports never share one setting.
    static bool exportWithType(const QImage &image, const QString &type, const QUrl &url, int orientation);
};
