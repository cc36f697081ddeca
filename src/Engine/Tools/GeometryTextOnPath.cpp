// Text along a path: the glyph placement of Geometry.
#include "Engine/DrawableObjects/RKGlyphInfo.h"
#include "Engine/Tools/Geometry.h"
#include "Engine/Tools/GeometryFunctions.h"
#include "Platform/Text/TextLineLayout.h"

#include <algorithm>
#include <cmath>
#include <memory>

using platform::AttributedString;
using platform::BezierPath;
using platform::LaidOutGlyph;
using platform::TextLineLayout;

namespace Geometry {

namespace {

// Where one glyph sits on the base path: its origin on the tangent at the glyph's centre and the path's
// direction there.
struct Placement {
    QPointF origin;
    double angle = 0.0;
    QTransform transform; // glyph space (origin at the glyph's start on the path) to path space
};

std::optional<Placement> placeGlyph(const BezierPath &base, double x, double width)
{
    const BezierPath rest = bezierPathByTrimmingFromLength(base, x + width / 2);
    if (width / 2 > length(rest))
        return std::nullopt;
    Placement placement;
    QPointF points[3];
    if (rest.isEmpty())
        return std::nullopt;
    rest.elementAtIndex(0, points);
    placement.angle = slopeStartingPath(rest);
    const float a = float(placement.angle);
    placement.origin = points[0] - QPointF(double(std::cos(a)), double(std::sin(a))) * (width / 2);
    placement.transform.translate(placement.origin.x(), placement.origin.y());
    placement.transform.rotateRadians(placement.angle);
    return placement;
}

// A move to the baseline start, then the outline set on that baseline.
BezierPath glyphPath(const BezierPath &outline, double yOffset)
{
    BezierPath path;
    path.moveToPoint({0, yOffset});
    path.appendBezierPath(outline.transformed(QTransform::fromTranslate(0, yOffset)));
    return path;
}

struct Layout {
    TextLineLayout line;
    QFont baseFont;
};

std::optional<Layout> layOut(const BezierPath &base, const AttributedString &text)
{
    if (base.elementCount() < 2 || text.isEmpty())
        return std::nullopt;
    Layout layout{TextLineLayout::layoutFirstLine(text, length(base)), TextLineLayout::fontAtIndex(text, 0)};
    return layout;
}

QPointF basePathStart(const BezierPath &base)
{
    QPointF points[3];
    base.elementAtIndex(0, points);
    return points[0];
}

} // namespace

std::optional<BezierPath> bezierPathWithTextOnPath(const BezierPath &path, const AttributedString &text,
                                                   double yOffset)
{
    const std::optional<Layout> layout = layOut(path, text);
    if (!layout)
        return std::nullopt;
    BezierPath result;
    result.moveToPoint(basePathStart(path));
    for (const LaidOutGlyph &glyph : layout->line.glyphs()) {
        const double w = glyph.advance;
        if (!(w > 0.0))
            continue;
        const std::optional<Placement> placement = placeGlyph(path, glyph.x, w);
        if (!placement)
            break;
        if (glyph.glyph != 0)
            result.appendBezierPath(
                glyphPath(TextLineLayout::outlineForGlyph(glyph.rawFont, glyph.glyph), yOffset)
                    .transformed(placement->transform));
    }
    return result;
}

std::optional<QVariantMap> bezierAutoText(const BezierPath &path, const AttributedString &text,
                                          double yOffset, bool autoDraw, platform::GraphicsContext *context)
{
    const std::optional<Layout> layout = layOut(path, text);
    if (!layout)
        return std::nullopt;
    return bezierAutoText(path, layout->line, layout->baseFont, yOffset, autoDraw, context);
}

std::optional<QVariantMap> bezierAutoText(const BezierPath &path, const TextLineLayout &line,
                                          const QFont &baseFont, double yOffset, bool autoDraw,
                                          platform::GraphicsContext *context, QList<PlacedGlyph> *substituted)
{
    if (path.elementCount() < 2)
        return std::nullopt;

    const double h = line.lineHeight();
    BezierPath result;
    result.moveToPoint(basePathStart(path));
    QList<std::shared_ptr<RKGlyphInfo>> records;
    QRectF substitutedBounds;

    const QList<LaidOutGlyph> &glyphs = line.glyphs();
    for (int g = 0; g < glyphs.size(); ++g) {
        const LaidOutGlyph &glyph = glyphs[g];
        const double w = glyph.advance;
        if (!(w > 0.0))
            continue;
        const std::optional<Placement> placement = placeGlyph(path, glyph.x, w);
        if (!placement)
            break;
        QSizeF size(w, h);
        if (glyph.glyph != 0) {
            if (!glyph.substituted && glyph.requestedFont == baseFont) {
                const platform::GlyphOutline outline =
                    TextLineLayout::glyphOutline(glyph.rawFont, glyph.glyph);
                // The glyph's box reaches from its origin on the baseline over its contours.
                const QRectF &b = outline.bounds;
                size = b.isNull() ? QSizeF(0, 0)
                                  : QSizeF(std::max(b.right(), 0.0) - std::min(b.left(), 0.0),
                                           std::max(b.bottom(), 0.0) - std::min(b.top(), 0.0));
                // The glyph's move to its baseline start, then its outline set on that baseline.
                const QTransform placed = QTransform::fromTranslate(0, yOffset) * placement->transform;
                result.moveToPoint(placed.map(QPointF(0, 0)));
                result.appendBezierPath(outline.path, placed);
            } else {
                const QTransform placed = QTransform::fromTranslate(0, yOffset) * placement->transform;
                if (substituted)
                    substituted->append({glyph, placed});
                else if (autoDraw && context)
                    TextLineLayout::drawGlyph(glyph, *context, placed);
                BezierPath box;
                box.moveToPoint({0, yOffset});
                box.appendBezierPathWithRect(QRectF(0, 0, w, h));
                substitutedBounds =
                    UnionOfTwoRects(substitutedBounds, box.transformed(placement->transform).bounds());
                BezierPath span;
                span.moveToPoint({0, yOffset});
                span.moveToPoint({w, yOffset});
                result.appendBezierPath(span.transformed(placement->transform));
            }
        }
        auto record = RKGlyphInfo::glyphInfo();
        record->setGlyph(glyph.glyph);
        record->setCharIndex(uint64_t(glyph.characterIndex));
        record->setGlyphRect(QRectF(placement->origin, size));
        record->setAngle(placement->angle);
        records.append(record);
    }

    const qint64 processed = line.processedCharacterCount();
    if (!records.isEmpty()) {
        const std::shared_ptr<RKGlyphInfo> last = records.last();
        for (qint64 i = qint64(last->charIndex()) + 1; i < processed; ++i) {
            auto copy = RKGlyphInfo::glyphInfoFromGlyphInfo(last);
            copy->setCharIndex(uint64_t(i));
            records.append(copy);
        }
    }
    return QVariantMap{
        {RKBezierPathWithTextKey, QVariant::fromValue(result)},
        {RKProcessedCharCountKey, QVariant::fromValue(processed)},
        {RKGlyphDetailsKey, QVariant::fromValue(records)},
        {RKSubstitutedTextBoundsKey, substitutedBounds},
    };
}

} // namespace Geometry
