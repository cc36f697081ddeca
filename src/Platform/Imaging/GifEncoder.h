#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QImage>

namespace platform {

// Encodes one picture as a GIF file through giflib: at most 256 colours (median cut when the picture has
// more), with a transparent entry when part of it is less than half opaque. Empty with the error filled
// in when encoding fails.
QByteArray encodeGif(const QImage &image, Error *error = nullptr);

} // namespace platform
