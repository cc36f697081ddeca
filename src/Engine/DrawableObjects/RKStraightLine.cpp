/*
 * Keeps a line as a path of two elements, a move and a line, which are also its two knobs.
 * Creation puts both ends at the current location and then lets the second one follow it. Later
 * edits work on a copy of the path and set it back whole. Moves, end drags and flips go through
 * undoPathLocation, which registers the path being replaced and marks the dirty area before and
 * after the change.
 */
#include "Engine/DrawableObjects/RKStraightLine.h"

#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKLineKnobs.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/RKKnob.h"
#include "Engine/Tools/GeometryFunctions.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

// One knob object serves both ends; the hit tests hand it the position of the end in question.
RKStraightLine::RKStraightLine(std::shared_ptr<RKBaseLayer> layer,
                               std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKLineObject(std::move(layer), std::move(selectionLayer)), mCpKnob(RKLineKnobs::pointKnob())
{
    setRotatebleWithKnobs(kNotRotatable);
}

RKStraightLine::~RKStraightLine() = default;

std::shared_ptr<RKStraightLine> RKStraightLine::initLineInLayer(std::shared_ptr<RKBaseLayer> layer,
                                                                std::shared_ptr<RKBaseLayer> selectionLayer)
{
    return std::make_shared<RKStraightLine>(std::move(layer), std::move(selectionLayer));
}

QString RKStraightLine::className() const
{
    return QStringLiteral("RKStraightLine");
}

bool RKStraightLine::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKStraightLine") || RKLineObject::isKindOfClass(className);
}

// The knob belongs to this class, so the zoom has to be passed on to it here.
void RKStraightLine::setZoomFactor(double zoomFactor)
{
    RKLineObject::setZoomFactor(zoomFactor);
    mCpKnob->setZoomFactor(zoomFactor);
}

platform::BezierPath RKStraightLine::transformedPath() const
{
    return bezierPath();
}

// Both ends start on the same spot, so that continueLineCreation has a second element to move. The
// elements are appended, so the path must be empty beforehand for them to get the indexes 0 and 1.
void RKStraightLine::initialLineCreation()
{
    platform::BezierPath path = bezierPath();
    path.moveToPoint(location());
    path.lineToPoint(location());
    setPath(path);
    updateDirtyRect();
}

void RKStraightLine::continueLineCreation()
{
    platform::BezierPath path = bezierPath();
    if (path.isEmpty())
        return;
    const QPointF point = location();
    // Only the last element, the end point, follows the drag; the start stays where it was put.
    path.setAssociatedPoints(&point, path.elementCount() - 1);
    setPath(path);
    updateDirtyRect();
}

// Knob codes double as element indexes of the path. Another code, or a path that lacks the
// element, gives (0, 0).
QPointF RKStraightLine::canonicalCornerPoint(int64_t code) const
{
    const platform::BezierPath path = bezierPath();
    if ((code != 0 && code != 1) || path.elementCount() <= code)
        return {0, 0};
    QPointF points[3];
    path.elementAtIndex(int(code), points);
    return points[0];
}

QPointF RKStraightLine::knobPoint(int64_t code) const
{
    return canonicalCornerPoint(code);
}

// The start is tested first, so knob 0 wins while both ends lie on the same spot, as they do right
// after initialLineCreation.
int64_t RKStraightLine::knobAtPoint(QPointF point) const
{
    for (int64_t knob : {0, 1}) {
        if (mCpKnob->hitTestPoint(point, knobPoint(knob), 0, 0.0))
            return knob;
    }
    return 2;
}

int64_t RKStraightLine::partcodeOppositeKnob(int64_t code) const
{
    return code == 0 ? 1 : 0;
}

QRectF RKStraightLine::knobBounds() const
{
    QRectF area(0, 0, 0, 0);
    for (int64_t knob : {0, 1})
        area = UnionOfTwoRects(area, knobRect(knob));
    return area.adjusted(-2.0, -2.0, 2.0, 2.0);
}

QRectF RKStraightLine::bounds() const
{
    const platform::BezierPath path = bezierPath();
    // Without elements knobPoint gives the origin for both knobs, which would stretch the bounds
    // to there.
    if (path.isEmpty())
        return QRectF(0, 0, 0, 0);
    const QSizeF knob = mCpKnob->knobSize();
    const QSizeF style = getStyleObject()->extraSpaceNeeded();
    // The margin is the larger of the two needs, not their sum: a knob 8 wide and a style needing
    // 12 give 12 on either side.
    const double dx = std::max(knob.width(), style.width());
    const double dy = std::max(knob.height(), style.height());
    return UnionOfTwoRects(path.bounds(), knobBounds()).adjusted(-dx, -dy, dx, dy);
}

int32_t RKStraightLine::hitTest(QPointF point) const
{
    int32_t result = pointHitsPath(point) ? kHitBody : kHitNone;
    const double angle = qDegreesToRadians(this->angle());
    // The ends lie on the line itself, so a knob hit has to replace the body hit found above.
    for (int64_t knob : {0, 1}) {
        if (mCpKnob->hitTestPoint(point, knobPoint(knob), 0, angle))
            result = kHitResizeKnob;
    }
    return result;
}

bool RKStraightLine::resizeFromPoint(QPointF, QPointF toPoint, QPointF, int64_t anchorCode)
{
    updateDirtyRect();
    platform::BezierPath path = bezierPath();
    const int element = anchorCode == 0 ? 1 : 0;
    if (path.elementCount() > element)
        path.setAssociatedPoints(&toPoint, element);
    // undoPathLocation registers whatever path is current, so it must run before setPath installs
    // the new one; afterwards the old position would be lost to undo.
    undoPathLocation(bezierPath());
    setPath(path);
    updateDirtyRect();
    return true;
}

// The registered step calls this method again, so running it registers the path it replaces in
// turn.
void RKStraightLine::undoPathLocation(const platform::BezierPath &path)
{
    updateDirtyRect();
    const platform::BezierPath current = bezierPath();
    registerUndo([this, current] { undoPathLocation(current); });
    setPath(path);
    updateDirtyRect();
}

void RKStraightLine::moveBy(QPointF delta)
{
    updateDirtyRect();
    const platform::BezierPath moved =
        bezierPath().transformed(QTransform::fromTranslate(delta.x(), delta.y()));
    undoPathLocation(bezierPath());
    setPath(moved);
    updateDirtyRect();
}

// Mirrors about the centre of the path's bounds. QTransform applies the call made last first: with
// the centre at x 50 and sx -1, x 30 moves to -20, is mirrored to 20 and moves back to 70.
void RKStraightLine::flip(double sx, double sy)
{
    const QPointF centre = bezierPath().bounds().center();
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.scale(sx, sy);
    transform.translate(-centre.x(), -centre.y());
    const platform::BezierPath flipped = bezierPath().transformed(transform);
    undoPathLocation(flipped);
    setPath(flipped);
}

void RKStraightLine::flipHorizontal()
{
    flip(-1.0, 1.0);
}

void RKStraightLine::flipVertical()
{
    flip(1.0, -1.0);
}

// The given path is ignored and the line rebuilt as a diagonal centred on the location: location
// (100, 50) and size 40 by 20 give a line from (80, 40) to (120, 60).
platform::BezierPath RKStraightLine::updatePath(const platform::BezierPath &)
{
    const QPointF half(size().width() / 2.0, size().height() / 2.0);
    platform::BezierPath path;
    path.moveToPoint(location() - half);
    path.lineToPoint(location() + half);
    return path;
}

void RKStraightLine::drawSelectedState(platform::GraphicsContext &context)
{
    drawKnob(0, context);
    drawKnob(1, context);
}

QCursor RKStraightLine::cursorAtPoint(QPointF point) const
{
    // Away from both knobs this is 2, whose cursor key is the arrow. The open hand is left for
    // points on the line outside the knob's rectangle.
    const int64_t knob = knobAtPoint(point);
    if (!pointHitsPath(point) || knobRect(knob).contains(point))
        return cursorForKnob(knob);
    return QCursor(Qt::OpenHandCursor);
}

QString RKStraightLine::cursorKeyForKnob(int64_t code) const
{
    return code == 0 || code == 1 ? QStringLiteral("E-W") : QStringLiteral("arrow");
}

void ravikRegisterRKStraightLine()
{
    RKAnnotationKind kind{QStringLiteral("RKStraightLine"),
                          RKAnnotationRegistry::factoryOf<RKStraightLine>()};
    // The creator and panel classes are named by strings that the compiler does not check, so
    // renaming either class means changing it here too.
    kind.creatorClassName = QStringLiteral("RKLineCreator");
    kind.cursorName = QStringLiteral("L1");
    kind.creation = RKCreationStyle::DragOut;
    kind.panelClassName = QStringLiteral("RKLinePropertiesHandler");
    RKAnnotationRegistry::registerKind(std::move(kind));
}
