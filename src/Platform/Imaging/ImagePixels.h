#pragma once

#include <QImage>
#include <QVariantMap>

namespace platform {

// A picture's pixels as a plain value (size, row length, pixel format and the rows), for handing a picture
// to another process without encoding it; the picture made back from the value shares its bytes.
QVariantMap pixelsValueOfImage(const QImage &image);
// Null when the value is not a whole picture.
QImage imageFromPixelsValue(const QVariantMap &value);

} // namespace platform
