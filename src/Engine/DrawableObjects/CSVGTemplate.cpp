#include "Engine/DrawableObjects/CSVGTemplate.h"

std::shared_ptr<CSVGTemplate> CSVGTemplate::templateWithContentsOfFile(const QString &path)
{
    const auto document = platform::SvgDocument::documentWithContentsOfFile(path);
    if (!document)
        return nullptr;
    return std::make_shared<CSVGTemplate>(document, document->rootElement());
}

void CSVGTemplate::setColor(const platform::Color &color)
{
    SetColorOfRenderes(renderTree(), color);
}

void SetColorOfRenderes(platform::SvgNode &node, const platform::Color &color)
{
    // A group's opacity would fade its shapes twice: only the shapes take the colour's alpha.
    if (node.style.fill && node.kind != platform::SvgNode::Kind::Collection) {
        const QColor rgb = color.toQColor();
        node.style.fill = QColor::fromRgbF(rgb.redF(), rgb.greenF(), rgb.blueF());
        node.style.fillOpacity.reset();
        node.style.opacity = color.alphaComponent();
    }
    for (platform::SvgNode &child : node.children)
        SetColorOfRenderes(child, color);
}
