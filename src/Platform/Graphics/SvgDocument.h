#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

// How an element of the art is painted. A fill or stroke that is absent paints nothing.
struct SvgStyle {
    std::optional<QColor> fill;
    std::optional<double> fillOpacity;
    WindingRule fillRule = WindingRule::NonZero;
    std::optional<QColor> stroke;
    std::optional<double> strokeOpacity;
    double strokeWidth = 1.0;
    // The element's opacity as a whole.
    std::optional<double> opacity;
};

// One element of the art: a group of others, a shape (its outline), or a text (its glyph outlines, drawn
// but no part of any outline question).
struct SvgNode {
    enum class Kind { Collection, Path, Text };
    Kind kind = Kind::Collection;
    QString identifier;
    SvgStyle style;
    // From the element's own coordinates into the view box's, with the y axis down as the file has it.
    QTransform transform;
    BezierPath path;
    QString text;
    std::vector<SvgNode> children;
};

// The subset of SVG our art is drawn in: groups, paths (every command; quadratic curves become cubic ones
// and arcs become cubic curves), rectangles with rounded corners, circles, ellipses, lines, polylines,
// polygons and single-line text, with fill, stroke, their opacities, fill rule and transforms, given as
// attributes or in a style attribute, inherited down the tree.
class SvgDocument {
public:
    // None when the bytes are no SVG document; the code says why (0 for success).
    static std::shared_ptr<SvgDocument> documentWithData(const QByteArray &data, int *errorCode = nullptr);
    static std::shared_ptr<SvgDocument> documentWithContentsOfFile(const QString &path);

    QRectF viewBox() const { return mViewBox; }
    const SvgNode &rootElement() const { return mRoot; }
    // None when no element has the identifier.
    const SvgNode *elementWithIdentifier(const QString &identifier) const;

    // The art in the y-up space whose origin is the view box's lower-left corner.
    QTransform uprightTransform() const;

private:
    QRectF mViewBox;
    SvgNode mRoot;
};

} // namespace platform
