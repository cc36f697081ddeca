#pragma once

#include <QImage>

namespace platform {

// The picture as it is meant to be seen, given the orientation tag stored with its pixels (1 to 8: the
// stored rows are turned or mirrored as the tag says). Any other value leaves the picture as it is.
QImage imageWithOrientationApplied(const QImage &image, int orientation);

} // namespace platform
