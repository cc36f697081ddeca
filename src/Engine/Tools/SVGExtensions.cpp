#include "Engine/Tools/SVGExtensions.h"

#include "Platform/Graphics/SvgDocument.h"

namespace SVGExtensions {

namespace {

// Appends the shapes beneath the node, placed by their own transforms; false when none had one.
bool findPath(const platform::SvgNode &node, platform::BezierPath &into)
{
    switch (node.kind) {
    case platform::SvgNode::Kind::Path:
        if (node.path.isEmpty())
            return false;
        into.appendBezierPath(node.path.transformed(node.transform));
        return true;
    case platform::SvgNode::Kind::Collection: {
        bool found = false;
        for (const platform::SvgNode &child : node.children)
            found = findPath(child, into) || found;
        return found;
    }
    case platform::SvgNode::Kind::Text:
        return false;
    }
    return false;
}

} // namespace

std::optional<platform::BezierPath> bezierPathWithSVGDocument(const platform::SvgDocument &document,
                                                              const QString &identifier)
{
    const platform::SvgNode *element =
        identifier.isEmpty() ? &document.rootElement() : document.elementWithIdentifier(identifier);
    if (!element)
        return std::nullopt;
    platform::BezierPath outline;
    if (!findPath(*element, outline))
        return std::nullopt;
    return outline.transformed(document.uprightTransform());
}

std::optional<platform::BezierPath> bezierPathWithSVGFile(const QString &path, const QString &identifier)
{
    const auto document = platform::SvgDocument::documentWithContentsOfFile(path);
    if (!document)
        return std::nullopt;
    return bezierPathWithSVGDocument(*document, identifier);
}

} // namespace SVGExtensions
