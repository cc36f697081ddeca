#pragma once

#include "Platform/Graphics/SvgDocument.h"

#include <QSizeF>

namespace platform {

class GraphicsContext;

// An SVG document's art ready to draw: its own copy of the drawn tree (the whole drawing or one element),
// the view box's size and a rotation angle in degrees. Copies share the document and have their own tree.
class SvgImage {
public:
    SvgImage(std::shared_ptr<const SvgDocument> document, SvgNode tree);
    virtual ~SvgImage();

    // None when the file is missing or no SVG; with an identifier, only that element's art.
    static std::shared_ptr<SvgImage> imageWithContentsOfFile(const QString &path,
                                                             const QString &identifier = {});

    const std::shared_ptr<const SvgDocument> &document() const { return mDocument; }
    SvgNode &renderTree() { return mTree; }
    const SvgNode &renderTree() const { return mTree; }
    QSizeF size() const { return mSize; }
    double rotationAngle() const { return mAngle; }
    void setRotationAngle(double degrees) { mAngle = degrees; }

    // Stretched into the rectangle and turned by the angle about its centre.
    void drawInRect(GraphicsContext &context, const QRectF &rect) const;
    // Unscaled, the view box's lower-left corner at the origin.
    void draw(GraphicsContext &context) const;

private:
    std::shared_ptr<const SvgDocument> mDocument;
    SvgNode mTree;
    QSizeF mSize;
    double mAngle = 0.0;
};

} // namespace platform
