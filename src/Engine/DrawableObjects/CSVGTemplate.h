#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/SvgImage.h"

// SVG art whose filled shapes can all be given one colour at once (a stamp's colour).
class CSVGTemplate : public platform::SvgImage {
public:
    using platform::SvgImage::SvgImage;

    // None when the file is missing or no SVG.
    static std::shared_ptr<CSVGTemplate> templateWithContentsOfFile(const QString &path);

    // Every filled shape takes the colour, and the colour's alpha becomes the shape's opacity as a whole;
    // shapes without a fill keep their stroke.
    void setColor(const platform::Color &color);
    // A template with its own tree: recolouring one leaves the other as it was.
    std::shared_ptr<CSVGTemplate> copy() const { return std::make_shared<CSVGTemplate>(*this); }
};

// Recolours the render object and every object beneath it, depth first.
void SetColorOfRenderes(platform::SvgNode &node, const platform::Color &color);
