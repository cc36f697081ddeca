/*
 * Builds line objects shaped as curly, round or square braces. Each init function draws its shape
 * in the unit rectangle and passes it to braceWithPath(), which makes the line and gives it the
 * path. From then on the brace is handled as a line object, with its own bounds that leave room
 * for knobs and style.
 */
#include "Engine/DrawableObjects/RKBracedLine.h"

#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/RKKnob.h"
#include "Engine/Tools/GeometryFunctions.h"

#include <algorithm>

RKBracedLine::RKBracedLine(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKLineObject(std::move(layer), std::move(selectionLayer))
{
}

RKBracedLine::~RKBracedLine() = default;

std::shared_ptr<RKBracedLine> RKBracedLine::braceWithPath(std::shared_ptr<RKBaseLayer> layer,
                                                          std::shared_ptr<RKBaseLayer> selectionLayer,
                                                          const platform::BezierPath &shape)
{
    auto line = std::make_shared<RKBracedLine>(std::move(layer), std::move(selectionLayer));
    // The shape is appended to whatever path the new line already holds, and only setPath() makes
    // the combined path the line's own.
    platform::BezierPath path = line->bezierPath();
    path.appendBezierPath(shape);
    line->setPath(path);
    return line;
}

std::shared_ptr<RKBracedLine>
RKBracedLine::initCurlyBracedLineInLayer(std::shared_ptr<RKBaseLayer> layer,
                                         std::shared_ptr<RKBaseLayer> selectionLayer)
{
    return braceWithPath(std::move(layer), std::move(selectionLayer), curlyBracedPath(unitRectAtOrigin()));
}

std::shared_ptr<RKBracedLine>
RKBracedLine::initRoundBracedLineInLayer(std::shared_ptr<RKBaseLayer> layer,
                                         std::shared_ptr<RKBaseLayer> selectionLayer)
{
    return braceWithPath(std::move(layer), std::move(selectionLayer),
                         roundBracePathInRect(unitRectAtOrigin()));
}

std::shared_ptr<RKBracedLine>
RKBracedLine::initSquareBracedLineInLayer(std::shared_ptr<RKBaseLayer> layer,
                                          std::shared_ptr<RKBaseLayer> selectionLayer)
{
    return braceWithPath(std::move(layer), std::move(selectionLayer),
                         squareBracePathInRect(unitRectAtOrigin()));
}

QString RKBracedLine::className() const
{
    return QStringLiteral("RKBracedLine");
}

bool RKBracedLine::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKBracedLine") || RKLineObject::isKindOfClass(className);
}

platform::BezierPath RKBracedLine::curlyBracedPath(const QRectF &rect)
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const double mx = x + w / 2.0, my = y + h / 2.0;
    platform::BezierPath path;
    path.moveToPoint({x, y + h});
    path.curveToPoint({x + w, my}, {mx + w / 3.0, my + h / 2.0}, {mx - w / 3.0, my + h / 4.0});
    path.curveToPoint({x, y}, {mx - w / 3.0, my - h / 4.0}, {mx + w / 3.0, my - h / 2.0});
    return path;
}

platform::BezierPath RKBracedLine::roundBracePathInRect(const QRectF &rect)
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const double my = y + h / 2.0;
    platform::BezierPath path;
    path.moveToPoint({x, y + h});
    // The 0.8 is a fixed distance, not a share of the width: at width 1 this control point lies
    // 0.2 from the left edge. The other one sits straight above or below the middle point, so the
    // two halves join smoothly there.
    path.curveToPoint({x + w, my}, {x + w - 0.8, my + h / 2.0}, {x + w, my + h / 4.0});
    path.curveToPoint({x, y}, {x + w, my - h / 4.0}, {x + w - 0.8, my - h / 2.0});
    return path;
}

platform::BezierPath RKBracedLine::squareBracePathInRect(const QRectF &rect)
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    platform::BezierPath path;
    // Three sides only; the path stays open along the left edge, x.
    path.moveToPoint({x, y + h});
    path.lineToPoint({x + w, y + h});
    path.lineToPoint({x + w, y});
    path.lineToPoint({x, y});
    return path;
}

QRectF RKBracedLine::bounds() const
{
    if (bezierPath().isEmpty())
        return QRectF(0, 0, 0, 0);
    const QSizeF knob = selectionKnob()->knobSize();
    const QSizeF style = getStyleObject()->extraSpaceNeeded();
    // Knobs and style effects spread over the same edge, so the larger margin covers both and they
    // are not added up. Knobs of 8 by 8 and a style space of 3 by 12 give margins of 8 and 12.
    const double dx = std::max(knob.width(), style.width());
    const double dy = std::max(knob.height(), style.height());
    return UnionOfTwoRects(transformedPath().bounds(), knobBounds()).adjusted(-dx, -dy, dx, dy);
}

void ravikRegisterRKBracedLine()
{
    // Only the name and the factory are given; the kind's other fields keep their defaults.
    RKAnnotationRegistry::registerKind(
        {QStringLiteral("RKBracedLine"), RKAnnotationRegistry::factoryOf<RKBracedLine>()});
}
