#pragma once

#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Text/AttributedString.h"
#include "Platform/Text/TextLineLayout.h"

#include <QPainterPath>
#include <QString>
#include <QTransform>
#include <QVariantMap>

#include <array>
#include <optional>

// A cubic curve: start point, first control point, second control point, end point.
using CubicCurve = std::array<QPointF, 4>;

// Length of a cubic: the mean of chord and control polygon once they differ by no more than maximumError,
// else the sum of the halves measured with the same error.
double lengthOfBezier(const CubicCurve &curve, double maximumError);
// De Casteljau split at t; the first part starts exactly at the curve's start, the second ends at its end.
void subdivideBezierAtT(const CubicCurve &curve, CubicCurve &first, CubicCurve &second, double t);
// Split where the first part measures length (within maximumError), found by bisection on t.
void subdivideBezierAtLength(const CubicCurve &curve, CubicCurve &first, CubicCurve &second, double length,
                             double maximumError);

inline const QString RKBezierPathWithTextKey = QStringLiteral("RKBezierPathWithTextKey");
inline const QString RKProcessedCharCountKey = QStringLiteral("RKProcessedCharCountKey");
inline const QString RKGlyphDetailsKey = QStringLiteral("RKGlyphDetailsKey");
inline const QString RKSubstitutedTextBoundsKey = QStringLiteral("RKSubstitutedTextBoundsKey");

// Path geometry the annotations draw with. Every operation answers a new path and leaves its argument
// unchanged, except appendBezierPathRemovingInitialMoveToPoint. Straight distances go through LineLength
// (single precision); lengths and cuts along curves take a maximum error, 0.1 path units by default.
namespace Geometry {

inline constexpr double kDefaultMaximumError = 0.1;

double length(const platform::BezierPath &path);
double lengthWithMaximumError(const platform::BezierPath &path, double maximumError);

// The part from the start up to length. A cut ends with a move to the path's first point, so the drawing
// form (which closes a final open subpath) adds no segment back to the start. A path no longer than
// length comes back whole.
platform::BezierPath bezierPathByTrimmingToLength(const platform::BezierPath &path, double length,
                                                  double maximumError = kDefaultMaximumError);
// The part after length; empty when length reaches the end.
platform::BezierPath bezierPathByTrimmingFromLength(const platform::BezierPath &path, double length,
                                                    double maximumError = kDefaultMaximumError);

// Direction in radians from element 0 to the first point of element 1; 0 for fewer than two elements.
double slopeStartingPath(const platform::BezierPath &path);
// The end point of the first (last) element, the origin for an empty path. A close answers its
// subpath's start.
QPointF firstPoint(const platform::BezierPath &path);
QPointF lastPoint(const platform::BezierPath &path);

// The arrow-head outline over the first (last) side length of the path: the path's first piece turned by
// −angle and +angle degrees about the tip, joined at the tip, closed when asked.
platform::BezierPath bezierPathWithArrowHeadForStartOfLength(const platform::BezierPath &path, double length,
                                                             double angle, bool closingPath);
platform::BezierPath bezierPathWithArrowHeadForEndOfLength(const platform::BezierPath &path, double length,
                                                           double angle, bool closingPath);
// Appends other's elements to path, leaving out a move at other's index 0.
void appendBezierPathRemovingInitialMoveToPoint(platform::BezierPath &path,
                                                const platform::BezierPath &other);

// The outline of the area that stroking the path's drawing form paints, with its width, cap, join, miter
// limit and dash.
platform::BezierPath strokedPath(const platform::BezierPath &path);
// A path with the painter path's elements.
platform::BezierPath bezierPathWithCGPath(const QPainterPath &quartzPath);
// Adds the path to the context's current path (after beginning a new one when asked) and takes over the
// path's width, cap, join, miter limit and dash (at most 16 lengths) as the context's line attributes.
void setQuartzPathInContext(const platform::BezierPath &path, platform::GraphicsContext &context,
                            bool isNewPath);
// The same with a new path in the calling thread's current context, which it answers. Without a current
// context this is a programming error: it throws std::logic_error and sets nothing.
platform::GraphicsContext *setQuartzPath(const platform::BezierPath &path);
// A new path with the elements of the context's current path.
platform::BezierPath bezierPathWithPathFromContext(const platform::GraphicsContext &context);
// Replaces the context's clip by the part of the old clip's bounding box outside the path (even-odd).
void addInverseClip(const platform::BezierPath &path, platform::GraphicsContext &context);

platform::BezierPath bezierPathWithParallelogramInRect(const QRectF &rect);
platform::BezierPath bezierPathWithDiamondInRect(const QRectF &rect);
// The capsule: semicircles of half the shorter side joined by straight sides; a circle for a square.
platform::BezierPath bezierPathWithRoundedRectInRect(const QRectF &rect);

// Maps the path's bounds onto the square from (−0.5, −0.5) to (0.5, 0.5); a zero width or height counts
// as 1, a null path as the zero rectangle.
QTransform cannonicalTransformForPath(const platform::BezierPath *path);
// A copy turned by angle radians about centre.
platform::BezierPath rotatedPath(const platform::BezierPath &path, double angle, QPointF centre);

// The first line of text laid out along the path, each glyph's outline placed on the path under its centre
// and turned to the path's direction there, its baseline yOffset above the path. None when the path has
// fewer than two elements or the text is empty.
std::optional<platform::BezierPath> bezierPathWithTextOnPath(const platform::BezierPath &path,
                                                             const platform::AttributedString &text,
                                                             double yOffset);
// The same, answering the outlines (RKBezierPathWithTextKey, a BezierPath), the characters the line took
// (RKProcessedCharCountKey, qint64), one RKGlyphInfo record per placed glyph then one per remaining
// character of the line (RKGlyphDetailsKey, QList<std::shared_ptr<RKGlyphInfo>>) and the box of the glyphs
// set in another font than the text's first font (RKSubstitutedTextBoundsKey, QRectF). Those glyphs get no
// outline; with autoDraw they are drawn at their place into context.
std::optional<QVariantMap> bezierAutoText(const platform::BezierPath &path,
                                          const platform::AttributedString &text, double yOffset,
                                          bool autoDraw, platform::GraphicsContext *context = nullptr);
// A glyph set in another font than the text's, with its place on the path.
struct PlacedGlyph {
    platform::LaidOutGlyph glyph;
    QTransform transform; // from the glyph's baseline space to the path's space
};
// The same for a line already laid out at the path's length, whose text's first font is baseFont. With
// substituted given, the glyphs in another font are added there instead of being drawn.
std::optional<QVariantMap> bezierAutoText(const platform::BezierPath &path,
                                          const platform::TextLineLayout &line, const QFont &baseFont,
                                          double yOffset, bool autoDraw, platform::GraphicsContext *context,
                                          QList<PlacedGlyph> *substituted = nullptr);

} // namespace Geometry
