#pragma once

#include "Platform/Imaging/ImageSource.h"

#include <QSize>

namespace platform {

// Whether a picture of the size can be read: whole, at four bytes a pixel, within kImageReadLimitMB. A
// file that declares a larger one is refused before any of it is decoded.
inline bool fitsImageReadLimit(QSize size)
{
    return size.width() > 0 && size.height() > 0 &&
           qint64(size.width()) * size.height() <= qint64(kImageReadLimitMB) * 1024 * 1024 / 4;
}

} // namespace platform
