#pragma once

#include "Platform/Graphics/BezierPath.h"

namespace platform {

// The outline of the area that stroking the path paints, with its line width, cap, join, miter limit and
// dash pattern, as a path to fill with the non-zero rule. An empty path gives an empty outline; a line
// width of 0 (the thinnest line) is outlined one unit wide.
BezierPath strokedOutline(const BezierPath &path);

} // namespace platform
