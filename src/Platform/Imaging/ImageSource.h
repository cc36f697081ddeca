#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace platform {

// Keys of the properties of an image in a file.
inline const QString kImagePropertyPixelWidth = QStringLiteral("PixelWidth");
inline const QString kImagePropertyPixelHeight = QStringLiteral("PixelHeight");
inline const QString kImagePropertyOrientation = QStringLiteral("Orientation");
inline const QString kImagePropertyDPIWidth = QStringLiteral("DPIWidth");
inline const QString kImagePropertyDPIHeight = QStringLiteral("DPIHeight");

// An image file opened for reading: its type (from the content, never the file name), the size and
// stored orientation of its first image, read from the headers; the pixels are decoded on request.
class ImageSource {
public:
    enum class Reading {
        Upright,  // the stored orientation applied
        AsStored, // the pixels as they are stored
    };

    // Null, with the error filled in, when the content cannot be read or is no known image type.
    static std::shared_ptr<ImageSource> imageSourceWithPath(const QString &path, Error *error = nullptr);
    static std::shared_ptr<ImageSource> imageSourceWithData(const QByteArray &data, Error *error = nullptr);

    const QString &type() const { return mType; }
    // The stored pixel size, before the orientation is applied.
    QSize pixelSize() const { return mPixelSize; }
    // The stored orientation tag; 1 when the file has none.
    int orientation() const { return mOrientation ? mOrientation : 1; }
    bool hasOrientation() const { return mOrientation != 0; }

    // "PixelWidth", "PixelHeight", "DPIWidth", "DPIHeight" (72 when the file states none), and
    // "Orientation" only when the file stores one.
    QVariantMap properties() const;

    // The first image, ARGB32 premultiplied; null with the error filled in when it cannot be decoded.
    QImage image(Reading reading = Reading::Upright, Error *error = nullptr) const;
    // The same, made no larger than box (the stored pixels' box, aspect kept): JPEG and very large pictures
    // are decoded at the smaller size, the others decoded whole and scaled once (faster than Qt's reduced
    // decode of them).
    QImage imageWithin(QSize box, Reading reading = Reading::Upright, Error *error = nullptr) const;

private:
    ImageSource() = default;
    QImage decode(Reading reading, QSize scaledSize, Error *error) const;
    // The decoded picture premultiplied, scaled to the size when one is given, and turned upright when
    // asked.
    QImage finished(QImage image, Reading reading, QSize scaledSize) const;

    QByteArray mData;
    QString mPath;
    QString mType;
    QSize mPixelSize;
    int mOrientation = 0;
    double mDpiWidth = 0;
    double mDpiHeight = 0;
};

// Lets image reading take pictures of up to kImageReadLimitMB megabytes. Qt's default (256 MB) refuses
// anything above about 8192 x 8192 pixels, which multi-display captures and long pages exceed; the
// limit still stops a damaged file from asking for any amount of memory. Called once at start.
inline constexpr int kImageReadLimitMB = 2048;
void allowLargeImages();

} // namespace platform
