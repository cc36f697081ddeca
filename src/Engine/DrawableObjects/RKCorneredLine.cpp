/*
 * Keeps a line of separately draggable points as a path in the object's own unit coordinates and
 * works on it in document coordinates. Drawing, hit testing and dragging start from
 * transformedPath(); a drag changes that copy, maps it back through the inverse transform and
 * stores the result. The part code found by hitSelectedPart() names a point for the cursor and for
 * moveControlPointPartCode(), so it is good only as long as the path keeps its elements. One knob
 * object, mCpKnob, gets a new image before each point it draws.
 */
#include "Engine/DrawableObjects/RKCorneredLine.h"

#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKLineKnobs.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/RKKnob.h"
#include "Engine/Tools/DKEditing.h"
#include "Engine/Tools/Geometry.h"
#include "Engine/Tools/GeometryFunctions.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <algorithm>

using platform::PathElementType;

RKCorneredLine::RKCorneredLine(std::shared_ptr<RKBaseLayer> layer,
                               std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKLineObject(std::move(layer), std::move(selectionLayer)), mCpKnob(RKLineKnobs::pointKnob())
{
}

RKCorneredLine::~RKCorneredLine() = default;

std::shared_ptr<RKCorneredLine>
RKCorneredLine::initSharpCorneredLineInLayer(std::shared_ptr<RKBaseLayer> layer,
                                             std::shared_ptr<RKBaseLayer> selectionLayer)
{
    auto line = std::make_shared<RKCorneredLine>(std::move(layer), std::move(selectionLayer));
    platform::BezierPath path = line->bezierPath();
    path.appendBezierPathWithRect(unitRectAtOrigin());
    line->setPath(path);
    line->setRotatebleWithKnobs(kNotRotatable);
    return line;
}

std::shared_ptr<RKCorneredLine>
RKCorneredLine::initRoundCorneredLineInLayer(std::shared_ptr<RKBaseLayer> layer,
                                             std::shared_ptr<RKBaseLayer> selectionLayer)
{
    return initSharpCorneredLineInLayer(std::move(layer), std::move(selectionLayer));
}

QString RKCorneredLine::className() const
{
    return QStringLiteral("RKCorneredLine");
}

bool RKCorneredLine::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKCorneredLine") || RKLineObject::isKindOfClass(className);
}

void RKCorneredLine::setAsCanonicalPath(const std::optional<platform::BezierPath> &path)
{
    if (!path) {
        setPath(platform::BezierPath());
        return;
    }
    // Bounds from (10, 20) with size 100 by 50 give location (60, 45) and size 100 by 50. The
    // location is the centre because transform() scales and turns the path about its own origin.
    // The canonical path is set last, once the size that scales it is in place.
    const QTransform canonical = Geometry::cannonicalTransformForPath(&*path);
    const QRectF rect = path->bounds();
    moveToLocation(rect.center());
    setSize(rect.size());
    rotateByAngle(0.0);
    setPath(path->transformed(canonical));
}

bool RKCorneredLine::isValidPath(const platform::BezierPath &path)
{
    const QRectF rect = path.bounds();
    // A level or upright straight line has one zero extent and still counts; a lone point has two
    // and is not drawn.
    return !path.isEmpty() && (rect.width() > 0.0 || rect.height() > 0.0);
}

void RKCorneredLine::setZoomFactor(double zoomFactor)
{
    RKLineObject::setZoomFactor(zoomFactor);
    // The point knob is separate from the knob that RKDrawableObject scales, so it needs the zoom
    // as well.
    mCpKnob->setZoomFactor(zoomFactor);
}

void RKCorneredLine::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    const platform::BezierPath path = transformedPath();
    if (!isValidPath(path))
        return;
    context.saveGraphicsState();
    // The shadow goes first, to lie beneath the line, and the saved state keeps the drawing
    // settings from reaching the next object.
    drawShadowToPath(context);
    getStyleObject()->drawPath(path, context);
    context.restoreGraphicsState();
}

void RKCorneredLine::drawSelectedState(platform::GraphicsContext &context)
{
    const platform::BezierPath path = transformedPath();
    if (isValidPath(path))
        drawControlPointsForPath(path, context);
}

// The two ends look different from the points between: MoveTo, LineTo, LineTo gives normal,
// control, normal. A MoveTo in last place begins no segment and gets no image. A locked line shows
// the lock on every point.
QStringList RKCorneredLine::controlPointImagesForPath(const platform::BezierPath &path) const
{
    QStringList images;
    const int last = path.elementCount() - 1;
    for (int i = 0; i <= last; ++i) {
        const PathElementType type = path.elementAtIndex(i);
        if (type == PathElementType::MoveTo && i == last)
            continue;
        QString image;
        if (isLocked())
            image = kLockSelectionKnob;
        else if (type == PathElementType::CurveTo)
            image = i == last ? kNormalSelectionKnob : RKLineKnobs::kControlKnobImage;
        else
            image = (i == 0 && type == PathElementType::MoveTo) || i == last ? kNormalSelectionKnob
                                                                             : RKLineKnobs::kControlKnobImage;
        images.append(image);
    }
    return images;
}

void RKCorneredLine::drawControlPointsForPath(const platform::BezierPath &path,
                                              platform::GraphicsContext &context)
{
    const QStringList images = controlPointImagesForPath(path);
    qsizetype knob = 0;
    for (int i = 0; i < path.elementCount() && knob < images.size(); ++i) {
        QPointF points[3];
        const PathElementType type = path.elementAtIndex(i, points);
        // The same element is skipped as in controlPointImagesForPath(); otherwise the knob index
        // would fall out of step with the images.
        if (type == PathElementType::MoveTo && i == path.elementCount() - 1)
            continue;
        // The knob of a curve sits on its end point, the third of its points; the two handles
        // before it get no knob here.
        const QPointF at = type == PathElementType::CurveTo ? points[2] : points[0];
        mCpKnob->setImage(RKLineKnobs::knobImageNamed(images.at(knob++)));
        mCpKnob->drawKnobWithType(context, 0, at);
    }
}

int64_t RKCorneredLine::hitSelectedPart(QPointF point) const
{
    return DKEditing::partcodeHitByPoint(transformedPath(), point, mCpKnob->controlKnobSize().width());
}

int32_t RKCorneredLine::getPartCodeForPoint(QPointF point) const
{
    // The bounds include the knob margin, so a knob that sticks out beyond the outline can still
    // be hit.
    if (!bounds().contains(point))
        return kHitNone;
    return hitSelectedPart(point) != 0 ? kHitControlPoint : kHitBody;
}

int32_t RKCorneredLine::hitTest(QPointF point) const
{
    const int32_t code = getPartCodeForPoint(point);
    // The body code only says that the point is inside the box; the path itself decides whether
    // the line was hit.
    if (code == kHitBody)
        return pointHitsPath(point) ? kHitBody : kHitNone;
    return code;
}

void RKCorneredLine::moveControlPointPartCode(int64_t partcode, QPointF, QPointF toPoint)
{
    updateDirtyRect();
    platform::BezierPath path = transformedPath();
    moveControlPointPartcode(partcode, toPoint, path);
    // The edit was made in document coordinates, so it goes back through the inverse to what
    // bezierPath() holds. Location, size and angle are not changed here.
    path.transformUsingAffineTransform(transform().inverted());
    // Has to come before setPath(), while bezierPath() is still the path to return to.
    undoPathLocation(bezierPath());
    setPath(path);
    updateDirtyRect();
}

// Handles keep their place relative to the dragged point, which keeps the bend beside it. Moving
// an end point from (10, 10) to (13, 14) gives a delta of (3, 4), added to the handle before it
// and to the first handle of a following curve. Codes outside the path and closing elements change
// nothing.
void RKCorneredLine::moveControlPointPartcode(int64_t partcode, QPointF point, platform::BezierPath &path)
{
    const int64_t element = elementIndexForPartcode(partcode);
    const int count = path.elementCount();
    if (element < 0 || element >= count)
        return;
    const int e = int(element);
    const PathElementType kind = path.elementAtIndex(e);
    if (kind == PathElementType::ClosePath)
        return;
    const bool nextIsCurve = e < count - 1 && path.elementAtIndex(e + 1) == PathElementType::CurveTo;
    // The delta needs the old position, so it is taken before anything in the path is written.
    const QPointF delta = point - DKEditing::controlPointForPartcode(path, partcode);
    const auto shift = [&path](int index, int pointIndex, QPointF by) {
        QPointF points[3];
        path.elementAtIndex(index, points);
        points[pointIndex] += by;
        path.setAssociatedPoints(points, index);
    };
    if (kind == PathElementType::CurveTo) {
        if (nextIsCurve)
            shift(e + 1, 0, delta);
        shift(e, 1, delta);
        // Written after the shifts: if the code names the second handle itself, it ends exactly at
        // the point instead of being moved twice.
        DKEditing::setControlPoint(path, point, partcode);
    } else {
        DKEditing::setControlPoint(path, point, partcode);
        if (nextIsCurve)
            shift(e + 1, 0, delta);
    }
}

void RKCorneredLine::undoPathLocation(const platform::BezierPath &path)
{
    updateDirtyRect();
    const platform::BezierPath current = bezierPath();
    // Called during an undo, this registers the way forward again, so undo and redo alternate
    // through the same method. The path is captured by value and does not change with later drags.
    registerUndo([this, current] { undoPathLocation(current); });
    if (isUndoingOrRedoing())
        setPath(path);
    updateDirtyRect();
}

QRectF RKCorneredLine::knobBounds() const
{
    return bezierPath().controlPointBounds();
}

QRectF RKCorneredLine::bounds() const
{
    if (bezierPath().isEmpty())
        return QRectF(0, 0, 0, 0);
    const QSizeF knob = mCpKnob->knobSize();
    const QSizeF style = getStyleObject()->extraSpaceNeeded();
    // The larger margin wins on each axis: a 10 by 10 knob and a style needing 4 by 16 widen the
    // bounds by 10 at each side and by 16 above and below.
    const double dx = std::max(knob.width(), style.width());
    const double dy = std::max(knob.height(), style.height());
    return transformedPath().bounds().adjusted(-dx, -dy, dx, dy);
}

QCursor RKCorneredLine::cursorAtPoint(QPointF point) const
{
    const int64_t code = hitSelectedPart(point);
    // Code 0 off the path ends here too and becomes the plain arrow through cursorKeyForKnob().
    if (code != 0 || !pointHitsPath(point))
        return cursorForKnob(code);
    return QCursor(Qt::OpenHandCursor);
}

QString RKCorneredLine::cursorKeyForKnob(int64_t code) const
{
    const int count = transformedPath().elementCount();
    const int64_t element = elementIndexForPartcode(code);
    // Only the first and last elements get the two-way cursor. Code 0 names no point and is ruled
    // out before its element index counts.
    if (code != 0 && (element == 0 || element + 1 == count))
        return QStringLiteral("E-W");
    return QStringLiteral("arrow");
}

void ravikRegisterRKCorneredLine()
{
    // The name has to equal className(), because copy() asks the registry for a new object by that
    // name.
    RKAnnotationRegistry::registerKind(
        {QStringLiteral("RKCorneredLine"), RKAnnotationRegistry::factoryOf<RKCorneredLine>()});
}
