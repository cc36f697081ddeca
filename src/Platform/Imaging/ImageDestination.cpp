#include "Platform/Imaging/ImageDestination.h"

#include "Platform/Foundation/DeferredWrites.h"
#include "Platform/Imaging/GifEncoder.h"
#include "Platform/Imaging/ImageMetadata.h"
#include "Platform/Imaging/ImageTypes.h"
#include "Platform/Imaging/PngEncoder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

Q_LOGGING_CATEGORY(lcImageDestination, "ravik.platform.imagedestination")

namespace platform {

namespace {

Error encodeError(const QString &description)
{
    return Error::withDescription(kImageErrorDomain, ImageErrorCannotEncode, description);
}

QImageIOHandler::Transformations transformationForOrientation(int orientation)
{
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

// JPEG and BMP keep no alpha: the picture is shown laid on black, which its premultiplied colours are.
QImage onBlack(const QImage &image)
{
    QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            line[x] |= 0xff000000u;
    }
    pixels.reinterpretAsFormat(QImage::Format_RGB32);
    return pixels;
}

QByteArray encodeWithQt(const QImage &image, const QByteArray &format, const ImageWriteOptions &options,
                        Error *error)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpeg" && options.compressionQuality >= 0)
        writer.setQuality(qRound(qBound(0.0, options.compressionQuality, 1.0) * 100));
    if (format == "tiff" && options.orientation >= 1 && options.orientation <= 8)
        writer.setTransformation(transformationForOrientation(options.orientation));
    const QImage pixels = (format == "jpeg" || format == "bmp") ? onBlack(image) : image;
    if (!writer.write(pixels)) {
        if (error)
            *error = encodeError(QStringLiteral("The image cannot be encoded as %1: %2.")
                                     .arg(QString::fromLatin1(format), writer.errorString()));
        return {};
    }
    return out;
}

// One page the size of the picture, one point a pixel.
QByteArray encodePdf(const QImage &image, Error *error)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(image.width(), image.height()), QPageSize::Point, QString(),
                                     QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = encodeError(QStringLiteral("The PDF document cannot be started."));
            return {};
        }
        painter.drawImage(QRectF(0, 0, image.width(), image.height()), image);
        painter.end();
    }
    if (out.isEmpty() && error)
        *error = encodeError(QStringLiteral("The PDF document cannot be written."));
    return out;
}

} // namespace

QByteArray ImageDestination::encodedImage(const QImage &image, const QString &type,
                                          const ImageWriteOptions &options, Error *error)
{
    if (!isWritableImageType(type)) {
        if (error)
            *error =
                Error::withDescription(kImageErrorDomain, ImageErrorUnsupportedType,
                                       QStringLiteral("Images of type \"%1\" cannot be written.").arg(type));
        return {};
    }
    if (image.isNull()) {
        if (error)
            *error = encodeError(QStringLiteral("There is no image to write."));
        return {};
    }
    const bool tagged = options.orientation >= 1 && options.orientation <= 8;
    if (type == kImageTypePNG) {
        const QByteArray png = PngEncoder().encode(image);
        if (png.isEmpty() && error)
            *error = encodeError(QStringLiteral("The image cannot be encoded as png."));
        return tagged && !png.isEmpty() ? pngWithOrientation(png, options.orientation) : png;
    }
    if (type == kImageTypeJPEG) {
        const QByteArray jpeg = encodeWithQt(image, "jpeg", options, error);
        return tagged && !jpeg.isEmpty() ? jpegWithOrientation(jpeg, options.orientation) : jpeg;
    }
    if (type == kImageTypeTIFF)
        return encodeWithQt(image, "tiff", options, error);
    if (type == kImageTypeBMP)
        return encodeWithQt(image, "bmp", options, error);
    if (type == kImageTypeGIF)
        return encodeGif(image, error);
    return encodePdf(image, error);
}

bool ImageDestination::writeImage(const QImage &image, const QString &path, const QString &type,
                                  const ImageWriteOptions &options, Error *error)
{
    const QByteArray data = encodedImage(image, type, options, error);
    if (data.isEmpty())
        return false;
    QString reason;
    if (!writeFileAtomically(data, path, &reason)) {
        qCWarning(lcImageDestination) << "cannot write" << path << reason;
        if (error)
            *error = Error(kImageErrorDomain, ImageErrorCannotWrite,
                           {{kLocalizedDescriptionKey,
                             QStringLiteral("The file \"%1\" cannot be written: %2.").arg(path, reason)},
                            {kFilePathErrorKey, path}});
        return false;
    }
    return true;
}

} // namespace platform
