/*
 * Draws vector art from an SVG document by walking a tree of nodes, painting each path's fill and
 * then its stroke. Drawing into a rectangle only sets up placement, then hands over to the
 * unscaled draw, which applies the document's upright transform and starts the recursion. Each
 * level saves and restores the context's state around its own changes.
 */
#include "Platform/Graphics/SvgImage.h"

#include "Platform/Graphics/GraphicsContext.h"

namespace platform {

namespace {

// A given alpha replaces the colour's own rather than multiplying it: a colour at 0.5 with an
// opacity of 0.8 comes out at 0.8.
Color withAlpha(const QColor &colour, std::optional<double> alpha)
{
    return Color::colorWithDeviceRed(colour.redF(), colour.greenF(), colour.blueF(),
                                     alpha ? *alpha : colour.alphaF());
}

void drawNode(GraphicsContext &context, const SvgNode &node)
{
    context.saveGraphicsState();
    // Multiplied into the current alpha, so nested opacities compound: 0.5 inside 0.5 draws at
    // 0.25.
    if (node.style.opacity)
        context.setAlpha(context.alpha() * *node.style.opacity);
    if (node.kind == SvgNode::Kind::Collection) {
        for (const SvgNode &child : node.children)
            drawNode(context, child);
        context.restoreGraphicsState();
        return;
    }
    if (!node.path.isEmpty()) {
        context.concatTransform(node.transform);
        if (node.style.fill) {
            context.setFillColor(withAlpha(*node.style.fill, node.style.fillOpacity));
            context.fillPath(node.path);
        }
        if (node.style.stroke && node.style.strokeWidth > 0) {
            context.setStrokeColor(withAlpha(*node.style.stroke, node.style.strokeOpacity));
            context.setLineWidth(node.style.strokeWidth);
            // The node is const, so the width is set on a copy of its path.
            BezierPath outline = node.path;
            outline.setLineWidth(node.style.strokeWidth);
            context.strokePath(outline);
        }
    }
    context.restoreGraphicsState();
}

} // namespace

// The size reads the member, not the parameter, which has been moved from by then; this relies on
// mDocument being declared before mSize.
SvgImage::SvgImage(std::shared_ptr<const SvgDocument> document, SvgNode tree)
    : mDocument(std::move(document)), mTree(std::move(tree)),
      mSize(mDocument ? mDocument->viewBox().size() : QSizeF())
{
}

SvgImage::~SvgImage() = default;

std::shared_ptr<SvgImage> SvgImage::imageWithContentsOfFile(const QString &path, const QString &identifier)
{
    const auto document = SvgDocument::documentWithContentsOfFile(path);
    if (!document)
        return nullptr;
    // Points into the document; the constructor's by-value parameter makes the image's own copy.
    const SvgNode *tree =
        identifier.isEmpty() ? &document->rootElement() : document->elementWithIdentifier(identifier);
    if (!tree)
        return nullptr;
    return std::make_shared<SvgImage>(document, *tree);
}

void SvgImage::draw(GraphicsContext &context) const
{
    if (!mDocument)
        return;
    context.saveGraphicsState();
    context.concatTransform(mDocument->uprightTransform());
    drawNode(context, mTree);
    context.restoreGraphicsState();
}

void SvgImage::drawInRect(GraphicsContext &context, const QRectF &rect) const
{
    // Also keeps the scale below from dividing by zero.
    if (mSize.isEmpty())
        return;
    context.saveGraphicsState();
    // Points go through these steps last to first: centred on the origin, scaled, turned, then
    // moved to the rectangle's centre. Scaling before turning stretches along the art's own axes,
    // so it doesn't skew. With a 20 by 10 view box and a 40 by 40 rectangle, the factors are 2 and
    // 4.
    context.translate(rect.center().x(), rect.center().y());
    context.rotate(mAngle);
    context.scale(rect.width() / mSize.width(), rect.height() / mSize.height());
    context.translate(-mSize.width() / 2.0, -mSize.height() / 2.0);
    draw(context);
    context.restoreGraphicsState();
}

} // namespace platform
