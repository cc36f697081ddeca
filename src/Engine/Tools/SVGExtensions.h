#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <optional>

namespace platform {
class SvgDocument;
}

// Outlines of SVG art as our paths, in the y-up space of the art's drawing (the view box's lower-left
// corner at the origin, one SVG unit one unit).
namespace SVGExtensions {

// The outline of the element with the identifier (the whole drawing for an empty one): every shape
// beneath it, in document order, as subpaths of one path, each placed by its transforms. Text draws but
// has no outline. None when no element has the identifier or nothing beneath it has a shape.
std::optional<platform::BezierPath> bezierPathWithSVGDocument(const platform::SvgDocument &document,
                                                              const QString &identifier = {});
std::optional<platform::BezierPath> bezierPathWithSVGFile(const QString &path,
                                                          const QString &identifier = {});

} // namespace SVGExtensions
