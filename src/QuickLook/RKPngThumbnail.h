#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// The thumbnail of a PNG picture read, scaled and written with libpng alone: what the file managers' one
// process per file asks for most, so the program need not bring in Qt's graphics to answer it. Scaling
// averages the area each pixel covers when it shrinks and interpolates between pixels when it grows, in
// premultiplied colour, as Qt's smooth scaling does; RKThumbnailRequest is the road for other pictures.
class RKPngThumbnail {
public:
    // 8-bit RGBA, colour premultiplied by alpha, rows without padding.
    struct Picture {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        bool opaque = true;

        bool isNull() const { return width <= 0 || height <= 0; }
    };

    // Pictures larger than this (bytes of 8-bit RGBA) are not read, as Qt's reader refuses them too.
    static constexpr qint64 kLargestPictureBytes = qint64(256) * 1024 * 1024;

    // A null picture when the file is no PNG libpng can read whole, or one of a palette or of 16 bits a
    // channel.
    static Picture read(const QString &path);
    // Its longer side the size given (the shorter one kept in proportion, at least 1); a size of 0 or
    // less, or the picture's own longer side, keeps it as it is.
    static Picture scaled(const Picture &picture, int maximumSize);
    static QSize scaledSize(QSize size, int maximumSize);
    // The picture as a PNG file (RGB when it is opaque); empty when it cannot be encoded.
    static QByteArray encode(const Picture &picture);

    // Read, scaled and encoded: empty when the file is no PNG that can be read so.
    static QByteArray thumbnail(const QString &path, int maximumSize);
};
