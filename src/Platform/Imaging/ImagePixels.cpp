#include "Platform/Imaging/ImagePixels.h"

#include <QByteArray>

namespace platform {

namespace {

const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kBytesPerLine = QStringLiteral("BytesPerLine");
const QString kFormat = QStringLiteral("Format");
const QString &kRows = kPixelRowsKey;

} // namespace

QVariantMap pixelsValueOfImage(const QImage &image)
{
    return image.isNull()
               ? QVariantMap()
               : pixelsValueOfImage(image, QByteArray(reinterpret_cast<const char *>(image.constBits()),
                                                      image.sizeInBytes()));
}

QVariantMap pixelsValueOfImage(const QImage &image, const QVariant &rows)
{
    if (image.isNull())
        return {};
    return {{kWidth, image.width()},
            {kHeight, image.height()},
            {kBytesPerLine, qint64(image.bytesPerLine())},
            {kFormat, int(image.format())},
            {kRows, rows}};
}

QImage imageFromPixelsValue(const QVariantMap &value)
{
    auto *kept = new QByteArray(value.value(kRows).toByteArray());
    return imageFromPixelsValue(value, kept->constData(), kept->size(), [kept] { delete kept; });
}

QImage imageFromPixelsValue(const QVariantMap &value, const char *rows, qsizetype size,
                            std::function<void()> release)
{
    const int width = value.value(kWidth).toInt();
    const int height = value.value(kHeight).toInt();
    const qint64 bytesPerLine = value.value(kBytesPerLine).toLongLong();
    const int format = value.value(kFormat).toInt();
    const auto refuse = [&release] {
        if (release)
            release();
        return QImage();
    };
    if (!rows || width <= 0 || height <= 0 || format <= QImage::Format_Invalid ||
        format >= QImage::NImageFormats)
        return refuse();
    const QImage::Format pixelFormat = QImage::Format(format);
    // Rows too short for the size, or shorter than the format's pixels, would be read past their end.
    const qint64 least = (qint64(width) * QImage::toPixelFormat(pixelFormat).bitsPerPixel() + 7) / 8;
    if (bytesPerLine < least || bytesPerLine > (1 << 30) || size < bytesPerLine * height)
        return refuse();
    auto *held = new std::function<void()>(std::move(release));
    return QImage(
        reinterpret_cast<const uchar *>(rows), width, height, qsizetype(bytesPerLine), pixelFormat,
        [](void *holder) {
            auto *let = static_cast<std::function<void()> *>(holder);
            if (*let)
                (*let)();
            delete let;
        },
        held);
}

} // namespace platform
