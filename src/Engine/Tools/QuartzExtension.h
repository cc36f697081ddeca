#pragma once

#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QPainterPath>

#include <optional>

// The drawing form of a path, its validity test and the narrowing inverse clip.
namespace QuartzExtension {

// The path with its last subpath closed when it is open (ends in a line or a curve); a path ending in a
// move or a close is unchanged. This is the form paths are stroked and clipped in.
platform::BezierPath closedDrawingForm(const platform::BezierPath &path);
// The drawing form as a painter path; none for an empty path.
std::optional<QPainterPath> quartzPath(const platform::BezierPath &path);
// Not empty and with bounds of positive width and height.
bool isValidPath(const platform::BezierPath &path);
// The rectangle of the context's clip bounding box with the path appended, under the even-odd rule: the
// part of the box outside the path.
platform::BezierPath inverseClipPath(const platform::BezierPath &path,
                                     const platform::GraphicsContext &context);
// Narrows the context's clip to the part of its bounding box outside the path (even-odd, so the path's own
// overlapping subpaths alternate too).
void sumInverseClip(const platform::BezierPath &path, platform::GraphicsContext &context);

} // namespace QuartzExtension
