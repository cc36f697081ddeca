#include "Platform/Imaging/ImageSource.h"
#include "Platform/Imaging/ImageReadLimit.h"

#include "Platform/Imaging/ImageMetadata.h"
#include "Platform/Imaging/ImageOrientation.h"
#include "Platform/Imaging/ImageTypes.h"
#include "Platform/Imaging/PngBlocks.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcImageSource, "ravik.platform.imagesource")

namespace platform {

namespace {

// 16 megapixels (64 MB decoded): a 5K screen's picture is still decoded whole before it is scaled.
constexpr qint64 kLargestPictureScaledAfterDecoding = 16 * 1024 * 1024;

QByteArray qtFormatForType(const QString &type)
{
    if (type == kImageTypePNG)
        return "png";
    if (type == kImageTypeJPEG)
        return "jpeg";
    if (type == kImageTypeTIFF)
        return "tiff";
    if (type == kImageTypeGIF)
        return "gif";
    if (type == kImageTypeBMP)
        return "bmp";
    return {};
}

Error imageError(qint64 code, const QString &description, const QString &path)
{
    QVariantMap info{{kLocalizedDescriptionKey, description}};
    if (!path.isEmpty())
        info.insert(kFilePathErrorKey, path);
    return Error(kImageErrorDomain, code, info);
}

// A PDF's page size in points, from the first media box; decoding pages needs a renderer we lack.
QSize pdfPageSize(const QByteArray &data)
{
    static const QRegularExpression mediaBox(
        QStringLiteral(R"(/MediaBox\s*\[\s*(-?[\d.]+)\s+(-?[\d.]+)\s+(-?[\d.]+)\s+(-?[\d.]+)\s*\])"));
    const QRegularExpressionMatch match = mediaBox.match(QString::fromLatin1(data));
    if (!match.hasMatch())
        return {};
    const double width = match.captured(3).toDouble() - match.captured(1).toDouble();
    const double height = match.captured(4).toDouble() - match.captured(2).toDouble();
    // A hostile box would overflow the conversion; no real page comes near this many points.
    constexpr double kLargestSide = 1 << 20;
    if (!(width > 0 && width <= kLargestSide && height > 0 && height <= kLargestSide))
        return {};
    return QSize(qRound(width), qRound(height));
}

qint64 littleEndian32(const QByteArray &data, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData()) + at;
    return qint32(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
}

// Decoders fill in the missing rest of some truncated files and report success; a file that stops
// before its end marker or its last row is taken as damaged.
bool isComplete(const QByteArray &data, const QString &type)
{
    if (type == kImageTypeJPEG) {
        const qsizetype scan = data.indexOf("\xff\xda");
        return scan > 0 && data.lastIndexOf("\xff\xd9") > scan;
    }
    if (type == kImageTypePNG) {
        const qsizetype end = data.lastIndexOf("IEND");
        return end > 8 && end + 8 <= data.size();
    }
    if (type == kImageTypeGIF) {
        qsizetype last = data.size() - 1;
        while (last > 13 && data[last] == '\0')
            --last;
        return last > 13 && data[last] == ';';
    }
    if (type == kImageTypeBMP && data.size() >= 54 && uchar(data[14]) >= 40) {
        const qint64 compression = littleEndian32(data, 30);
        if (compression != 0 && compression != 3) // run-length coded: the decoder checks
            return true;
        const qint64 offset = littleEndian32(data, 10);
        const qint64 width = littleEndian32(data, 18);
        const qint64 height = std::abs(littleEndian32(data, 22));
        const qint64 bits = uchar(data[28]) | (uchar(data[29]) << 8);
        const qint64 stride = (bits * width + 31) / 32 * 4;
        return data.size() >= offset + stride * height;
    }
    return true;
}

} // namespace

std::shared_ptr<ImageSource> ImageSource::imageSourceWithPath(const QString &path, Error *error)
{
    QFile file(path);
    // A pipe or a device would never end (opening a pipe alone waits for a writer): only files are read.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        if (error)
            *error = imageError(
                ImageErrorCannotOpen,
                QStringLiteral("The file \"%1\" cannot be opened: it is not a file.").arg(path), path);
        return nullptr;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = imageError(
                ImageErrorCannotOpen,
                QStringLiteral("The file \"%1\" cannot be opened: %2.").arg(path, file.errorString()), path);
        return nullptr;
    }
    Error dataError;
    auto source = imageSourceWithData(file.readAll(), &dataError);
    if (!source) {
        QVariantMap info = dataError.userInfo();
        info.insert(kFilePathErrorKey, path);
        if (error)
            *error = Error(dataError.domain(), dataError.code(), info);
        return nullptr;
    }
    source->mPath = path;
    return source;
}

std::shared_ptr<ImageSource> ImageSource::imageSourceWithData(const QByteArray &data, Error *error)
{
    const QString type = imageTypeOfData(data);
    if (type.isEmpty()) {
        if (error)
            *error = imageError(ImageErrorUnknownType,
                                QStringLiteral("The data is not an image of a known type."), {});
        return nullptr;
    }
    std::shared_ptr<ImageSource> source(new ImageSource);
    source->mData = data;
    source->mType = type;
    if (type == kImageTypePDF) {
        source->mPixelSize = pdfPageSize(data);
        source->mDpiWidth = source->mDpiHeight = 72;
    } else {
        QBuffer buffer(&source->mData);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, qtFormatForType(type));
        reader.setAutoTransform(false);
        source->mPixelSize = reader.size();
        const ImageHeaderInfo info = readImageHeaderInfo(data, type);
        source->mOrientation = info.orientation;
        source->mDpiWidth = info.dpiWidth;
        source->mDpiHeight = info.dpiHeight;
    }
    if (!source->mPixelSize.isValid() || source->mPixelSize.isEmpty()) {
        if (error)
            *error =
                imageError(ImageErrorCannotDecode, QStringLiteral("The image's header cannot be read."), {});
        return nullptr;
    }
    return source;
}

QVariantMap ImageSource::properties() const
{
    QVariantMap properties{
        {kImagePropertyPixelWidth, mPixelSize.width()},
        {kImagePropertyPixelHeight, mPixelSize.height()},
        {kImagePropertyDPIWidth, mDpiWidth > 0 ? mDpiWidth : 72.0},
        {kImagePropertyDPIHeight, mDpiHeight > 0 ? mDpiHeight : 72.0},
    };
    if (mOrientation != 0)
        properties.insert(kImagePropertyOrientation, mOrientation);
    return properties;
}

QImage ImageSource::image(Reading reading, Error *error) const
{
    return decode(reading, QSize(), error);
}

QImage ImageSource::imageWithin(QSize box, Reading reading, Error *error) const
{
    const bool larger = mPixelSize.width() > box.width() || mPixelSize.height() > box.height();
    const QSize scaled = mPixelSize.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return decode(reading, larger && !box.isEmpty() ? scaled : QSize(), error);
}

QImage ImageSource::decode(Reading reading, QSize scaledSize, Error *error) const
{
    const QByteArray format = qtFormatForType(mType);
    if (format.isEmpty()) {
        if (error)
            *error = imageError(ImageErrorCannotDecode,
                                QStringLiteral("Images of type %1 cannot be decoded.").arg(mType), mPath);
        return {};
    }
    // Every row of a picture is decoded even when a smaller one is asked for: a file declaring more pixels
    // than could ever be held would take minutes to refuse at the end.
    if (!fitsImageReadLimit(mPixelSize)) {
        qCWarning(lcImageSource) << "not decoding" << mType << mPath << "of" << mPixelSize
                                 << "pixels: over the limit";
        if (error)
            *error = imageError(ImageErrorCannotDecode,
                                QStringLiteral("The image cannot be read: it is too large (%1 × %2 pixels).")
                                    .arg(mPixelSize.width())
                                    .arg(mPixelSize.height()),
                                mPath);
        return {};
    }
    const bool smaller = scaledSize.isValid() && !scaledSize.isEmpty() && scaledSize != mPixelSize;
    // JPEG decodes at the smaller size for less than the whole picture costs; Qt's other readers scale
    // row by row, which is slower than decoding whole and scaling once, so they do that only for pictures
    // too big to hold whole a second time.
    const bool scaleWhileDecoding =
        smaller && (mType == kImageTypeJPEG ||
                    qint64(mPixelSize.width()) * mPixelSize.height() > kLargestPictureScaledAfterDecoding);
    // A PNG the program wrote is read on all cores; any other goes through Qt's reader.
    if (mType == kImageTypePNG && !scaleWhileDecoding) {
        QImage image = PngBlocks::decode(mData);
        if (!image.isNull())
            return finished(std::move(image), reading, smaller ? scaledSize : QSize());
    }
    QByteArray data = mData;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    if (scaleWhileDecoding)
        reader.setScaledSize(scaledSize);
    QImage image;
    if (!isComplete(mData, mType) || !reader.read(&image) || image.isNull()) {
        const QString reason = reader.error() == QImageReader::UnknownError || image.isNull()
                                   ? QStringLiteral("the file is damaged or incomplete")
                                   : reader.errorString();
        qCWarning(lcImageSource) << "cannot decode" << mType << mPath << reason;
        if (error)
            *error = imageError(ImageErrorCannotDecode,
                                QStringLiteral("The image cannot be read: %1.").arg(reason), mPath);
        return {};
    }
    return finished(std::move(image), reading, smaller && !scaleWhileDecoding ? scaledSize : QSize());
}

QImage ImageSource::finished(QImage image, Reading reading, QSize scaledSize) const
{
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (scaledSize.isValid())
        image = image.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (reading == Reading::Upright)
        image = imageWithOrientationApplied(image, mOrientation);
    return image;
}

void allowLargeImages()
{
    QImageReader::setAllocationLimit(kImageReadLimitMB);
}

} // namespace platform
