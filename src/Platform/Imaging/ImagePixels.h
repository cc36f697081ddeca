#pragma once

#include <QImage>
#include <QVariantMap>

#include <functional>

namespace platform {

// A picture's pixels as a plain value (size, row length, pixel format and the rows), for handing a picture
// to another process without encoding it; the picture made back from the value shares its bytes.
QVariantMap pixelsValueOfImage(const QImage &image);
// Null when the value is not a whole picture.
QImage imageFromPixelsValue(const QVariantMap &value);

// The same value with its rows held elsewhere (memory shared with the other process), under this key.
inline const QString kPixelRowsKey = QStringLiteral("Rows");
QVariantMap pixelsValueOfImage(const QImage &image, const QVariant &rows);
// The picture of such a value over rows held elsewhere, without a copy; release runs once the picture no
// longer needs them (at once when the value is no whole picture of those rows, which answers null).
QImage imageFromPixelsValue(const QVariantMap &value, const char *rows, qsizetype size,
                            std::function<void()> release);

} // namespace platform
