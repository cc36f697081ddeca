#include "Platform/Imaging/ImagePixels.h"

#include <QByteArray>

namespace platform {

namespace {

const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kBytesPerLine = QStringLiteral("BytesPerLine");
const QString kFormat = QStringLiteral("Format");
const QString kRows = QStringLiteral("Rows");

} // namespace

QVariantMap pixelsValueOfImage(const QImage &image)
{
    if (image.isNull())
        return {};
    return {{kWidth, image.width()},
            {kHeight, image.height()},
            {kBytesPerLine, qint64(image.bytesPerLine())},
            {kFormat, int(image.format())},
            {kRows, QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes())}};
}

QImage imageFromPixelsValue(const QVariantMap &value)
{
    const int width = value.value(kWidth).toInt();
    const int height = value.value(kHeight).toInt();
    const qint64 bytesPerLine = value.value(kBytesPerLine).toLongLong();
    const int format = value.value(kFormat).toInt();
    const QByteArray rows = value.value(kRows).toByteArray();
    if (width <= 0 || height <= 0 || format <= QImage::Format_Invalid || format >= QImage::NImageFormats)
        return {};
    const QImage::Format pixelFormat = QImage::Format(format);
    // Rows too short for the size, or shorter than the format's pixels, would be read past their end.
    const qint64 least = (qint64(width) * QImage::toPixelFormat(pixelFormat).bitsPerPixel() + 7) / 8;
    if (bytesPerLine < least || bytesPerLine > (1 << 30) || rows.size() < bytesPerLine * height)
        return {};
    auto *kept = new QByteArray(rows);
    return QImage(
        reinterpret_cast<const uchar *>(kept->constData()), width, height, qsizetype(bytesPerLine),
        pixelFormat, [](void *bytes) { delete static_cast<QByteArray *>(bytes); }, kept);
}

} // namespace platform
