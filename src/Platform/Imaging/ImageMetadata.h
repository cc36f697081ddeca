#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// What an image file's headers say beyond the pixels, read without decoding them.
struct ImageHeaderInfo {
    int orientation = 0; // the stored orientation tag (1 to 8 when valid), 0 when the file has none
    double dpiWidth = 0; // resolution, 0 when the file states none
    double dpiHeight = 0;
};

// Reads the orientation and resolution from the headers of image content of the given type.
ImageHeaderInfo readImageHeaderInfo(const QByteArray &data, const QString &type);

// A TIFF-structured block (as carried in JPEG and PNG files) with the single orientation tag.
QByteArray exifBlockWithOrientation(int orientation);

// The same encoded JPEG or PNG with the orientation tag added; the input unchanged for other content.
QByteArray jpegWithOrientation(const QByteArray &jpeg, int orientation);
QByteArray pngWithOrientation(const QByteArray &png, int orientation);

} // namespace platform
