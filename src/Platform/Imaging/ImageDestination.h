#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace platform {

struct ImageWriteOptions {
    // Orientation tag to store with the pixels (1 to 8); 0 stores none. JPEG, TIFF and PNG (as an eXIf
    // chunk) carry it; GIF, BMP and PDF have no place for it.
    int orientation = 0;
    // Lossy compression quality from 0 (smallest) to 1 (best); below 0 the encoder's default. JPEG only.
    double compressionQuality = -1;
};

// Writes one picture as an image file of a given type.
class ImageDestination {
public:
    // The encoded file; empty with the error filled in when the type cannot be written or encoding fails.
    static QByteArray encodedImage(const QImage &image, const QString &type,
                                   const ImageWriteOptions &options = {}, Error *error = nullptr);

    // Encodes and writes atomically: on any failure the destination keeps what it held before.
    [[nodiscard]] static bool writeImage(const QImage &image, const QString &path, const QString &type,
                                         const ImageWriteOptions &options = {}, Error *error = nullptr);
};

} // namespace platform
