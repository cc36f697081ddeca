/*
 * Holds what the drawable objects share: location, size, angle, lock, selection, knobs, undo, and
 * reading and writing. The shape is a small path that transform() scales, turns and moves into the
 * document, so geometry changes touch three values and not the path's points. Setters register the
 * old value for undo, then mark the area before and after the change for repainting. Part codes
 * are single bits that link hit tests, cursors, resizing and rotating. While an element is read,
 * the object takes the parser over from its parent and gives it back when done.
 */
#include "Engine/DrawableObjects/RKDrawableObject.h"

#include "Document/GeometryStrings.h"
#include "Document/RKBezierPathConvertor.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/Layer/RKBaseLayer.h"
#include "Engine/RKKnob.h"
#include "Engine/Tools/GeometryFunctions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/Foundation/VersionComparator.h"
#include "Platform/Foundation/XmlParser.h"
#include "Platform/Graphics/GraphicsContext.h"

#include "Global Declarations/QuartzUtilities.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>
#include <QtMath>

#include <array>
#include <cmath>

namespace {

const QSizeF kDefaultKnobSize(18.0, 20.0);
const QString kArrowCursorKey = QStringLiteral("arrow");

// Documents are read on worker threads too, and every object made there asks for its knob image; the
// shared image cache is safe for that.
QImage knobImageNamed(const QString &name)
{
    return GetCGImageNamed(name);
}

bool isRotationZone(int64_t code)
{
    return code == kPartRotateTopLeft || code == kPartRotateTopRight || code == kPartRotateBottomLeft ||
           code == kPartRotateBottomRight;
}

} // namespace

RKDrawableObject::RKDrawableObject()
{
    // Made here and reached by the other constructor too, since later methods use the knob without
    // checking for null.
    mKnob = RKKnob::knobWithImage(knobImageNamed(kNormalSelectionKnob), kDefaultKnobSize);
}

RKDrawableObject::RKDrawableObject(std::shared_ptr<RKBaseLayer> layer,
                                   std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKDrawableObject()
{
    mLayer = std::move(layer);
    mSelectionLayer = std::move(selectionLayer);
}

RKDrawableObject::~RKDrawableObject()
{
    // Actions of a dead object must never run.
    if (const auto undoManager = mUndoManager.lock())
        undoManager->removeAllActionsWithTarget(this);
}

QString RKDrawableObject::className() const
{
    return QStringLiteral("RKDrawableObject");
}

bool RKDrawableObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKDrawableObject");
}

void RKDrawableObject::setLayer(std::shared_ptr<RKBaseLayer> layer,
                                std::shared_ptr<RKBaseLayer> selectionLayer)
{
    mLayer = std::move(layer);
    mSelectionLayer = std::move(selectionLayer);
    // Marks the object's area in the new layers; the old ones have already been let go.
    updateDirtyRect();
}

void RKDrawableObject::setCurrentUndoManager(std::shared_ptr<platform::UndoManager> undoManager)
{
    // Steps left with the old manager would change an object that now records elsewhere. Setting
    // the same manager again keeps its history.
    if (const auto current = mUndoManager.lock(); current && current != undoManager)
        current->removeAllActionsWithTarget(this);
    mUndoManager = undoManager;
}

// The object is the target of its steps, which lets the destructor remove them. Without a manager
// nothing is recorded and the change itself still goes ahead.
void RKDrawableObject::registerUndo(std::function<void()> action)
{
    if (const auto undoManager = mUndoManager.lock())
        undoManager->registerUndo(this, std::move(action));
}

bool RKDrawableObject::isUndoingOrRedoing() const
{
    const auto undoManager = mUndoManager.lock();
    return undoManager && (undoManager->isUndoing() || undoManager->isRedoing());
}

void RKDrawableObject::disableUndoRegistration()
{
    if (const auto undoManager = mUndoManager.lock())
        undoManager->disableUndoRegistration();
}

void RKDrawableObject::enableUndoRegistration()
{
    if (const auto undoManager = mUndoManager.lock())
        undoManager->enableUndoRegistration();
}

// Geometry

void RKDrawableObject::moveBy(QPointF delta)
{
    const QPointF old = mLocation;
    // The undo returns to the old place outright instead of moving back by the delta, so it is
    // exact. moveToLocation() then registers the redo.
    registerUndo([this, old] { moveToLocation(old); });
    updateDirtyRect();
    mLocation += delta;
    updateDirtyRect();
}

void RKDrawableObject::moveToLocation(QPointF location)
{
    const QPointF old = mLocation;
    registerUndo([this, old] { moveToLocation(old); });
    // The old area is marked before the change and the new one after it; without the first call
    // the object would leave its old image behind.
    updateDirtyRect();
    mLocation = location;
    updateDirtyRect();
}

// Sets the angle in degrees and does not add to the present one: calling it with 30 twice still
// gives 30.
void RKDrawableObject::rotateByAngle(double angle)
{
    const double old = mRotationAngle;
    registerUndo([this, old] { rotateByAngle(old); });
    updateDirtyRect();
    mRotationAngle = angle;
    updateDirtyRect();
}

void RKDrawableObject::setSize(QSizeF size)
{
    const QSizeF old = mSize;
    registerUndo([this, old] { setSize(old); });
    updateDirtyRect();
    mSize = size;
    // Has to follow the new size, so that an outline depending on the proportions can be rebuilt,
    // and precede the second update, which measures the result.
    reshapePath();
    updateDirtyRect();
}

// The same change as setSize() without an undo step.
void RKDrawableObject::updateSize(QSizeF size)
{
    updateDirtyRect();
    mSize = size;
    reshapePath();
    updateDirtyRect();
}

void RKDrawableObject::flipHorizontal()
{
    // A negative width mirrors the path through the scale in transform(); flipping twice restores
    // it. The undo step comes from setSize().
    setSize(QSizeF(-mSize.width(), mSize.height()));
}

void RKDrawableObject::flipVertical()
{
    setSize(QSizeF(mSize.width(), -mSize.height()));
}

// Qt applies these from the last to the first: scale, rotate, then move. With location (100, 50),
// size 40 by 20 and angle 90, the point (0.5, 0.5) becomes (20, 10), then (-10, 20), then (90,
// 70). Another order would skew the shape or swing it around the document's origin.
QTransform RKDrawableObject::transform() const
{
    QTransform transform;
    transform.translate(mLocation.x(), mLocation.y());
    transform.rotate(mRotationAngle);
    transform.scale(mSize.width(), mSize.height());
    return transform;
}

// Like transform() but without mirroring and with whole sizes, so a width of -40.7 counts as 40. A
// part code then names the same side of the frame whether or not the object is flipped.
QTransform RKDrawableObject::absTransform() const
{
    QTransform transform;
    transform.translate(mLocation.x(), mLocation.y());
    transform.rotate(mRotationAngle);
    transform.scale(std::trunc(std::fabs(mSize.width())), std::trunc(std::fabs(mSize.height())));
    return transform;
}

platform::BezierPath RKDrawableObject::transformedPath() const
{
    return bezierPath().transformed(transform());
}

// Selection, knobs and locking

void RKDrawableObject::setSelectionState(bool selected)
{
    mIsSelected = selected;
    ++mChangeCount;
    // The bounds may depend on the selection, so the cached ones are dropped. Only the selection
    // layer is marked, since the shape itself looks the same.
    mBoundsCache.reset();
    if (mSelectionLayer)
        mSelectionLayer->invalidateRect(bounds());
}

void RKDrawableObject::setLockState(bool locked)
{
    const bool old = mIsLocked;
    registerUndo([this, old] { setLockState(old); });
    mIsLocked = locked;
    // The lock has its own knob picture, so the picture has to be chosen after the flag is set.
    mKnob->setImage(knobImage());
    updateDirtyRect();
}

QImage RKDrawableObject::knobImage() const
{
    return knobImageNamed(mIsLocked ? kLockSelectionKnob : kNormalSelectionKnob);
}

QImage RKDrawableObject::rotateknobImage() const
{
    return knobImageNamed(mIsLocked ? kLockSelectionKnob : kRotationSelectionKnob);
}

QImage RKDrawableObject::cornerResizeKnob() const
{
    return knobImageNamed(mIsLocked ? kLockSelectionKnob : kCornerResizeSelectionKnob);
}

// Behaviour 0 resizes with normal knobs, 1 rotates, 2 resizes with corner knobs. A behaviour the
// object has no knobs for, or an unknown number, returns before anything changes.
void RKDrawableObject::changeSelectionKnobTo(int32_t knobBehaviour)
{
    QImage image;
    switch (knobBehaviour) {
    case 0:
        if (mResizeKnobs == 0)
            return;
        image = knobImage();
        break;
    case 1:
        if (mRotateKnobs == kNotRotatable)
            return;
        image = rotateknobImage();
        break;
    case 2:
        if (mResizeKnobs == 0)
            return;
        image = cornerResizeKnob();
        break;
    default:
        return;
    }
    setKnobImage(image);
    mKnobBehaviour = knobBehaviour;
    updateDirtyRect();
}

void RKDrawableObject::setKnobImage(const QImage &image)
{
    mKnob->setImage(image);
    // A missing image keeps the knob's size, so the knobs stay where they can be hit.
    if (!image.isNull())
        mKnob->setSize(QSizeF(image.width(), image.height()));
}

int32_t RKDrawableObject::knobTypeForPartCode(int64_t) const
{
    return 0;
}

QRectF RKDrawableObject::canonicalBounds() const
{
    return bezierPath().bounds();
}

QPointF RKDrawableObject::canonicalCornerPoint(int64_t code) const
{
    // Bottom is the smaller y here and top the larger. Codes without a corner or edge give (0, 0),
    // which transform() maps to the object's location.
    const QRectF b = canonicalBounds();
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    switch (code) {
    case kPartBottomLeft:
        return {x, y};
    case kPartBottom:
        return {x + w / 2, y};
    case kPartBottomRight:
        return {x + w, y};
    case kPartRight:
        return {x + w, y + h / 2};
    case kPartTopLeft:
        return {x, y + h};
    case kPartTop:
        return {x + w / 2, y + h};
    case kPartTopRight:
        return {x + w, y + h};
    case kPartLeft:
        return {x, y + h / 2};
    default:
        return {0.0, 0.0};
    }
}

QPointF RKDrawableObject::knobPoint(int64_t code) const
{
    if (isRotationZone(code)) {
        const double cx = mLocation.x(), cy = mLocation.y();
        const double w = std::trunc(std::fabs(mSize.width())), h = std::trunc(std::fabs(mSize.height()));
        // Dividing by the zoom keeps the zones equally far from the corners on screen. With
        // location (200, 100), size 100 by 60 and a distance of 10, the top right zone lies at
        // (260, 140) before it is turned.
        const double d = kRotationOffset / zoomFactor();
        QPointF point;
        switch (code) {
        case kPartRotateTopLeft:
            point = {cx - w / 2 - d, cy + h / 2 + d};
            break;
        case kPartRotateTopRight:
            point = {cx + w / 2 + d, cy + h / 2 + d};
            break;
        case kPartRotateBottomLeft:
            point = {cx - w / 2 - d, cy - h / 2 - d};
            break;
        default:
            point = {cx + w / 2 + d, cy - h / 2 - d};
            break;
        }
        // The zones were placed around an upright frame, so they are turned about the location
        // together with the object.
        return RotationTransform(qDegreesToRadians(mRotationAngle), mLocation).map(point);
    }
    // This goes through the real size, so the corners of a flipped object trade places with it.
    return transform().map(canonicalCornerPoint(code));
}

QPointF RKDrawableObject::pointForKnob(int64_t code) const
{
    // Zones are already computed from the absolute size and need no second treatment.
    if (isRotationZone(code))
        return knobPoint(code);
    return absTransform().map(canonicalCornerPoint(code));
}

QRectF RKDrawableObject::knobRect(int64_t code) const
{
    return mKnob->controlKnobRectAtPoint(knobPoint(code), knobTypeForPartCode(code));
}

QRectF RKDrawableObject::getABSKnobRect(int64_t code) const
{
    return mKnob->controlKnobRectAtPoint(pointForKnob(code), knobTypeForPartCode(code));
}

QRectF RKDrawableObject::knobBounds() const
{
    QRectF area(0, 0, 0, 0);
    // The four corner knobs enclose the edge knobs between them, also when the object is turned.
    for (int64_t code : {kPartTopLeft, kPartTopRight, kPartBottomLeft, kPartBottomRight})
        area = UnionOfTwoRects(area, knobRect(code));
    return area.adjusted(-2.0, -2.0, 2.0, 2.0);
}

int64_t RKDrawableObject::partcodeOppositeKnob(int64_t code) const
{
    // Indexed by bit: bottom left (1) gives top right (64), bottom (2) gives top (32), right (8)
    // gives left (128). The lowest set bit decides, and codes above the eight frame knobs give 0.
    static constexpr std::array<int64_t, 8> kOpposites{64, 32, 16, 128, 4, 2, 1, 8};
    for (int bit = 0; bit < 8; ++bit) {
        if (code & (int64_t(1) << bit))
            return kOpposites[size_t(bit)];
    }
    return 0;
}

// Upper limit for loops that double the code from 1. Objects that cannot rotate stop at the eight
// frame knobs; the others go on through the rotation zones.
int64_t RKDrawableObject::lastKnobCode() const
{
    return mRotateKnobs == kNotRotatable ? kPartLeft : kPartRotateBottomRight;
}

// Behaviours 0 and 2 need resize knobs, behaviour 1 needs rotate knobs. Where this is false,
// hitTest() sees only the body and drawSelectedState() draws nothing.
bool RKDrawableObject::knobsTakePart() const
{
    if ((mKnobBehaviour == 0 || mKnobBehaviour == 2) && mResizeKnobs != 0)
        return true;
    return mKnobBehaviour == 1 && mRotateKnobs != kNotRotatable;
}

int64_t RKDrawableObject::knobAtPoint(QPointF point) const
{
    const int64_t last = lastKnobCode();
    for (int64_t code = 1; code <= last; code <<= 1) {
        if (mKnob->hitTestPoint(point, knobPoint(code), 0, 0.0))
            return code;
    }
    // A miss gives the next bit after the last knob, not 0: 256 where left (128) is the last.
    // Callers must not read a non-zero result as a hit.
    return last * 2;
}

int64_t RKDrawableObject::knobAtCursorPoint(QPointF point) const
{
    const int64_t last = mRotateKnobs == kNotRotatable ? kPartLeft : kPartCentre;
    for (int64_t code = 1; code <= last; code <<= 1) {
        // Uses the unmirrored positions, so the cursor follows the side on which the knob is seen.
        if (mKnob->hitTestPoint(point, pointForKnob(code), knobTypeForPartCode(code), 0.0))
            return code;
    }
    return kPartNone;
}

double RKDrawableObject::angleOfKnob(int64_t code) const
{
    // Turns the knob back first, which leaves its direction in the upright frame: the top right
    // knob of an unflipped square lies at 45 degrees whatever the object's angle.
    const QPointF knob =
        RotationTransform(-qDegreesToRadians(mRotationAngle), mLocation).map(knobPoint(code));
    const float dy = float(knob.y() - mLocation.y());
    const float dx = float(knob.x() - mLocation.x());
    return qRadiansToDegrees(double(std::atan2(dy, dx)));
}

QRectF RKDrawableObject::hitReach() const
{
    // The rotation zones stand off the frame's corners, which an outline need not reach.
    return bounds()
        .united(knobBounds())
        .united(transformedPath().bounds())
        .united(transform().mapRect(unitRectAtOrigin()));
}

int32_t RKDrawableObject::hitTest(QPointF point) const
{
    // Worked out first but used last: a knob lying on the outline wins over the body.
    const bool inside = pointHitsPath(point);
    const int32_t type = knobTypeForPartCode(kPartBottomLeft);
    if (!knobsTakePart())
        return inside ? kHitBody : kHitNone;
    const int64_t last = lastKnobCode();
    const double angle = qDegreesToRadians(mRotationAngle);
    for (int64_t code = 1; code <= last; code <<= 1) {
        if (!mKnob->hitTestPoint(point, knobPoint(code), type, angle))
            continue;
        // Zones rotate under every behaviour, so a resizable object can be turned without changing
        // its knobs first.
        if (code & kRotationZonesMask)
            return kHitRotate;
        if ((mKnobBehaviour == 0 || mKnobBehaviour == 2) && (code & mResizeKnobs))
            return kHitResizeKnob;
        // A knob that is hit but not in use under the present behaviour does not end the search;
        // later codes are tried, and then the body counts.
        if (mKnobBehaviour == 1 && (code & mRotateKnobs))
            return kHitRotate;
    }
    return inside ? kHitBody : kHitNone;
}

// Cursors

QCursor RKDrawableObject::cursorAtPoint(QPointF point) const
{
    const int64_t knob = knobAtCursorPoint(point);
    if (pointHitsPath(point)) {
        // Over the shape the hand means that it can be moved. It also shows on knobs the present
        // behaviour does not use, since dragging those would not resize or rotate.
        if (knob == kPartNone)
            return QCursor(Qt::OpenHandCursor);
        if ((mKnobBehaviour == 0 || mKnobBehaviour == 2) && !(knob & mResizeKnobs))
            return QCursor(Qt::OpenHandCursor);
        if (mKnobBehaviour == 1 && !(knob & mRotateKnobs))
            return QCursor(Qt::OpenHandCursor);
    }
    return cursorForKnob(knob);
}

// Turns a part code into the name of a cursor picture. Only the code and the knob masks decide;
// the object's angle plays no part. Codes matching no usable knob fall through to the arrow.
QString RKDrawableObject::cursorKeyForKnob(int64_t code) const
{
    if (mKnobBehaviour == 0 || mKnobBehaviour == 2) {
        if ((code & kAllKnobsMask) && mResizeKnobs == 0)
            return kArrowCursorKey;
        if ((code & (kPartBottomLeft | kPartTopRight)) & mResizeKnobs)
            return QStringLiteral("NW-SE");
        if ((code & (kPartTopLeft | kPartBottomRight)) & mResizeKnobs)
            return QStringLiteral("NE-SW");
        if ((code & (kPartLeft | kPartRight)) & mResizeKnobs)
            return QStringLiteral("E-W");
        if ((code & (kPartTop | kPartBottom)) & mResizeKnobs)
            return QStringLiteral("N-S");
        // Tested after the frame knobs and without the resize mask, because the zones exist apart
        // from the resize knobs.
        if (code & kPartRotateBottomRight)
            return QStringLiteral("RotateSE");
        if (code & kPartRotateTopRight)
            return QStringLiteral("RotateNE");
        if (code & kPartRotateBottomLeft)
            return QStringLiteral("RotateSW");
        if (code & kPartRotateTopLeft)
            return QStringLiteral("RotateNW");
        return kArrowCursorKey;
    }
    if (mKnobBehaviour == 1) {
        if ((code & kAllKnobsMask) && mRotateKnobs == 0)
            return kArrowCursorKey;
        // In bit order, from bottom left (1) to left (128); the loop below relies on that order.
        static const std::array<QString, 8> kKeys{QStringLiteral("RotateSW"), QStringLiteral("RotateS"),
                                                  QStringLiteral("RotateSE"), QStringLiteral("RotateE"),
                                                  QStringLiteral("RotateNW"), QStringLiteral("RotateN"),
                                                  QStringLiteral("RotateNE"), QStringLiteral("RotateW")};
        for (int bit = 0; bit < 8; ++bit) {
            const int64_t knob = int64_t(1) << bit;
            if ((code & knob) && (mRotateKnobs & knob))
                return kKeys[size_t(bit)];
        }
    }
    return kArrowCursorKey;
}

QCursor RKDrawableObject::cursorForKnob(int64_t code) const
{
    return getCursorForKey(cursorKeyForKnob(code));
}

// For the GUI thread only: QPixmap belongs there and the cache has no lock.
QCursor RKDrawableObject::getCursorForKey(const QString &key)
{
    if (key == kArrowCursorKey)
        return QCursor(Qt::ArrowCursor);
    static QHash<QString, QCursor> *cache = nullptr;
    if (!cache)
        cache = new QHash<QString, QCursor>();
    const QString name = QStringLiteral("cursor_%1").arg(key);
    const auto found = cache->constFind(name);
    if (found != cache->constEnd())
        return *found;
    const QImage image = GetCGImageNamed(name);
    // A missing picture is cached as an arrow too, so it is looked up just once.
    const QCursor cursor =
        image.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(QPixmap::fromImage(image), 8, 8);
    cache->insert(name, cursor);
    return cursor;
}

// Resizing and rotating

QPointF RKDrawableObject::getResizeAnchorForPoint(QPointF point, int64_t *anchorPartCode) const
{
    // On a miss knobAtPoint() gives a bit beyond the frame knobs, for which the opposite is 0; the
    // anchor is then the object's location.
    const int64_t anchor = partcodeOppositeKnob(knobAtPoint(point));
    if (anchorPartCode)
        *anchorPartCode = anchor;
    return transform().map(canonicalCornerPoint(anchor));
}

// Grows the frame on the dragged side while the anchor stays. With the bottom left as anchor, a
// drag by (10, 6) adds 10 by 6 to the size and moves the centre by (5, 3). Dragging beyond the
// anchor makes the size negative, which mirrors the object.
bool RKDrawableObject::resizeFromPoint(QPointF fromPoint, QPointF toPoint, QPointF, int64_t anchorCode)
{
    // The frame's sides lie along the axes only when upright, so both points are turned back by
    // the object's angle first.
    const QTransform unrotate = RotationTransform(-qDegreesToRadians(mRotationAngle), mLocation);
    const QPointF from = unrotate.map(fromPoint);
    const QPointF to = unrotate.map(toPoint);
    double dx = to.x() - from.x();
    double dy = to.y() - from.y();
    const double cx = mLocation.x(), cy = mLocation.y();
    QPointF centre(cx + dx / 2, cy + dy / 2);
    switch (anchorCode) {
    // An anchor on an edge allows one axis only: the other difference becomes zero and the centre
    // keeps that coordinate.
    case kPartBottom:
        dx = 0;
        centre.setX(cx);
        break;
    case kPartBottomRight:
        dx = -dx;
        break;
    case kPartRight:
        // With the anchor on the right, a drag to the left by 10 gives dx = -10. The centre has
        // already taken -5; the sign is turned here so that the width grows by 10.
        dx = -dx;
        dy = 0;
        centre.setY(cy);
        break;
    case kPartTopLeft:
        dy = -dy;
        break;
    case kPartTop:
        dy = -dy;
        dx = 0;
        centre.setX(cx);
        break;
    case kPartTopRight:
        dx = -dx;
        dy = -dy;
        break;
    case kPartLeft:
        dy = 0;
        centre.setY(cy);
        break;
    // The bottom left anchor lands here, with both differences already carrying the right sign.
    default:
        break;
    }
    // The new centre was found in the upright frame around the old location, so it is turned about
    // that same location before the move. setSize() follows as a second undo step.
    moveToLocation(RotationTransform(qDegreesToRadians(mRotationAngle), mLocation).map(centre));
    setSize(QSizeF(mSize.width() + dx, mSize.height() + dy));
    return true;
}

void RKDrawableObject::rotateWithKnob(int64_t code, QPointF point)
{
    const float dy = float(point.y() - mLocation.y());
    const float dx = float(point.x() - mLocation.x());
    // The knob's own direction is taken off, so the object does not jump when grabbed. With the
    // top right knob of a square at 45 degrees and the pointer at 75, the angle becomes 30.
    rotateByAngle(qRadiansToDegrees(double(std::atan2(dy, dx))) - angleOfKnob(code));
}

// Zoom and display

void RKDrawableObject::setZoomFactor(double zoomFactor)
{
    ++mChangeCount;
    // The knob is also where the zoom is stored; zoomFactor() reads it back from there.
    mKnob->setZoomFactor(zoomFactor);
}

double RKDrawableObject::zoomFactor() const
{
    return mKnob->zoomFactor();
}

void RKDrawableObject::changeKnobDrawingToMakeRetinaCompatible(bool retina)
{
    mKnob->setChangeDrawingForRetina(retina);
}

QRectF RKDrawableObject::cachedBounds() const
{
    const QPointF place = location();
    const QSizeF extent = size();
    const double turn = angle();
    const double zoom = zoomFactor();
    const bool selected = selectionState();
    // These five values are compared because updateDirtyRect() leaves the cache alone while an
    // element is read. Other changes that affect the bounds have to go through invalidate(), which
    // drops it.
    if (!mBoundsCache || mBoundsCache->location != place || mBoundsCache->size != extent ||
        mBoundsCache->angle != turn || mBoundsCache->zoom != zoom || mBoundsCache->selected != selected)
        mBoundsCache = BoundsCache{bounds(), place, extent, turn, zoom, selected};
    return mBoundsCache->bounds;
}

void RKDrawableObject::invalidate(const QRectF &rect)
{
    ++mChangeCount;
    mBoundsCache.reset();
    if (mLayer)
        mLayer->invalidateRect(rect);
    // The selection layer shows the object only while it is selected, so other changes leave that
    // layer untouched.
    if (mIsSelected && mSelectionLayer)
        mSelectionLayer->invalidateRect(rect);
}

void RKDrawableObject::updateDirtyRect()
{
    // Counted before the early return, so changes made while reading are noticed too.
    ++mChangeCount;
    // While its element is read the object is not drawn yet; it is updated once when the reading ends.
    if (isReading())
        return;
    invalidate(bounds());
}

void RKDrawableObject::updateRect(const QRectF &rect)
{
    invalidate(rect);
}

// Drawing

QRectF RKDrawableObject::bounds() const
{
    return {};
}

void RKDrawableObject::drawInRect(const QRectF &, platform::GraphicsContext &)
{
}

void RKDrawableObject::drawInRect(const QRectF &, const QTransform &, platform::GraphicsContext &)
{
}

void RKDrawableObject::drawSelectedState(platform::GraphicsContext &context)
{
    if (!knobsTakePart())
        return;
    // Stops at the left knob: the rotation zones react to the pointer but are never drawn.
    for (int64_t code = 1; code <= kPartLeft; code <<= 1) {
        const bool resizing = (mKnobBehaviour == 0 || mKnobBehaviour == 2) && (code & mResizeKnobs);
        const bool rotating = mKnobBehaviour == 1 && (code & mRotateKnobs);
        if (resizing || rotating)
            drawKnob(code, context);
    }
}

void RKDrawableObject::drawKnob(int64_t code, platform::GraphicsContext &context)
{
    mKnob->drawKnobWithType(context, knobTypeForPartCode(code), knobPoint(code),
                            qDegreesToRadians(mRotationAngle));
}

void RKDrawableObject::drawMarchingAntsWithPhaseValue(double phase, platform::GraphicsContext &context)
{
    context.saveGraphicsState();
    // One screen pixel in document units: at zoom 2 the line is 0.5 wide and the dashes are 2
    // long.
    const double unit = 1.0 / zoomFactor();
    platform::BezierPath path = transformedPath();
    path.setLineWidth(unit);
    context.setStrokeColor(platform::Color::colorWithCalibratedRed(0.51, 0.51, 0.51, 1.0));
    // A solid grey line goes beneath the black dashes and shows through their gaps, which keeps
    // the outline visible on light and dark pictures. A changing phase makes the dashes walk.
    context.strokePath(path);
    path.setLineDash({4 * unit, 4 * unit}, phase);
    context.setStrokeColor(platform::Color::blackColor());
    context.strokePath(path);
    context.restoreGraphicsState();
}

// Properties and copying

void RKDrawableObject::fillBasicProperties(QVariantMap &properties) const
{
    fillDimensionProperties(properties);
}

void RKDrawableObject::fillDimensionProperties(QVariantMap &properties) const
{
    // Read through the accessors and stored as text and floats, the form addBasicProperties()
    // reads back.
    properties.insert(kShape_Size, GeometryStrings::stringFromSize(size()));
    properties.insert(kShape_Location, GeometryStrings::stringFromPoint(location()));
    properties.insert(kShape_RotationAngle, float(angle()));
#ifndef RAVIK_HELPER_BUILD
    // The helper's capture areas belong to no tool.
    if (!mToolId.isEmpty())
        properties.insert(kToolId, mToolId);
#endif
    properties.insert(kZoomFactor, float(zoomFactor()));
}

void RKDrawableObject::addBasicProperties(const QVariantMap &properties)
{
    rotateByAngle(properties.value(kShape_RotationAngle).toDouble());
    moveToLocation(GeometryStrings::pointFromString(properties.value(kShape_Location).toString()));
    setSize(GeometryStrings::sizeFromString(properties.value(kShape_Size).toString()));
    // Tool id and zoom are optional and keep their present value when absent; angle, location and
    // size are always set.
    if (properties.contains(kToolId))
        setToolId(properties.value(kToolId).toString());
    if (properties.contains(kZoomFactor))
        setZoomFactor(properties.value(kZoomFactor).toDouble());
}

std::shared_ptr<RKDrawableObject> RKDrawableObject::copy() const
{
    // Made by class name, so a subclass copies as itself as long as it is registered under that
    // name. Otherwise the result is null.
    auto object = RKAnnotationRegistry::createObject(className(), mLayer, mSelectionLayer);
    if (!object)
        return nullptr;
    QVariantMap properties;
    fillBasicProperties(properties);
    object->addBasicProperties(properties);
    // Comes after the properties, so that filling the copy leaves no undo steps.
    object->setCurrentUndoManager(mUndoManager.lock());
    return object;
}

// XML writing

QString RKDrawableObject::floatString(float value)
{
    // Tries the shortest text first and takes it if it reads back as the same float: 0.1 stays
    // "0.1", while 16777216 needs 8 digits. Nine significant digits are enough for any float, so
    // the last line needs no check.
    for (int precision = 6; precision < 9; ++precision) {
        const QString text = GeometryStrings::generalFormat(double(value), precision);
        if (text.toFloat() == value)
            return text;
    }
    return GeometryStrings::generalFormat(double(value), 9);
}

// Takes a sign and the digits at the start and ignores the rest: "12.5" gives 12. Text without
// leading digits, or a number too large for 64 bits, gives 0.
qint64 RKDrawableObject::integerValue(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    if (end < trimmed.size() && (trimmed.at(end) == QLatin1Char('-') || trimmed.at(end) == QLatin1Char('+')))
        ++end;
    while (end < trimmed.size() && trimmed.at(end).isDigit())
        ++end;
    return trimmed.left(end).toLongLong();
}

double RKDrawableObject::floatValue(const QString &text)
{
    const QList<double> numbers = GeometryStrings::scanNumbers(text, 1);
    // Narrowed to float, since that is how floatString() writes it; text without a number gives 0.
    return numbers.isEmpty() ? 0.0 : double(float(numbers.first()));
}

bool RKDrawableObject::boolValue(const QString &text)
{
    // A leading Y, T or non-zero digit is true, as stored flags have always been read.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Only the first character decides: "YES", "true" and "1" are true, "NO" and "0" false, and so
    // is "01".
    const QChar first = trimmed.at(0).toUpper();
    return first == QLatin1Char('Y') || first == QLatin1Char('T') ||
           (first >= QLatin1Char('1') && first <= QLatin1Char('9'));
}

void RKDrawableObject::serializeWithObject(RKXmlWriter &writer) const
{
    // Writes the fields that setAttributes() reads back. The attributes belong to the element the
    // caller has opened, so that has to happen first.
    writer.setStringAttribute(kShape_Location, GeometryStrings::stringFromPoint(mLocation));
    writer.setStringAttribute(kShape_Size, GeometryStrings::stringFromSize(mSize));
    writer.setStringAttribute(kShape_RotationAngle, floatString(float(mRotationAngle)));
    writer.setStringAttribute(kLockState, mIsLocked ? QStringLiteral("1") : QStringLiteral("0"));
}

void RKDrawableObject::writeBezierpathElement(const platform::BezierPath &path, RKXmlWriter &writer)
{
    writeBezierpathElement(path, writer, kBezierPath, kPathElements);
}

void RKDrawableObject::writeBezierpathElement(const platform::BezierPath &path, RKXmlWriter &writer,
                                              const QString &elementKey, const QString &pathElementKey)
{
    // The path's dictionary form, written without making the dictionary.
    writer.startElement(elementKey);
    // The count goes ahead of the elements, since the reader uses it to tell when the path is
    // complete.
    writer.setStringAttribute(kElementCount, QString::number(path.elementCount()));
    for (const platform::PathElement &element : path.elements()) {
        writer.startElement(pathElementKey);
        RKBezierPathConvertor::forEachElementEntry(
            element,
            [&writer](const QString &key, const QString &text) { writer.setStringAttribute(key, text); });
        writer.endElement();
    }
    writer.endElement();
}

void RKDrawableObject::writeTextData(const QString &text, RKXmlWriter &writer) const
{
    writer.writeElementWithValue(text, kTextElement);
}

// XML reading

void RKDrawableObject::startParsing(platform::XmlParser &parser, platform::XmlParserDelegate *parent)
{
    // From here on the parser reports to this object. The parent is kept so that didEndElement()
    // or giveUpReading() can give the parser back, and the flags are cleared so that nothing
    // remains from an earlier reading.
    mParserDelegaate = parent;
    mReadFailed = false;
    mPropertyRead = false;
    mReadEnd = -1;
    parser.setDelegate(this);
}

void RKDrawableObject::giveUpReading(platform::XmlParser &parser)
{
    mReadFailed = true;
    // Copied because the field is cleared before the parser is handed back.
    platform::XmlParserDelegate *parent = mParserDelegaate;
    mParserDelegaate = nullptr;
    updateDirtyRect();
    parser.setDelegate(parent);
}

void RKDrawableObject::didStartElement(platform::XmlParser &parser, const QString &name,
                                       const platform::XmlAttributes &attributes)
{
    // The property element comes inside the annotation, or (in the helper's packages) right after it; the
    // next annotation starting first means it never came.
    if (name == kAnnotationElement && !mPropertyRead && mParserDelegaate) {
        // Fetched first, since giveUpReading() clears the field. The start event is then passed
        // on; otherwise the parent would miss the next annotation.
        platform::XmlParserDelegate *parent = mParserDelegaate;
        giveUpReading(parser);
        parent->didStartElement(parser, name, attributes);
        return;
    }
    if (name == kAnnotationProperty) {
        mPropertyRead = true;
        setAttributes(attributes);
    } else if (name == kBezierPath) {
        if (!mPathDict)
            mPathDict = QVariantMap();
        // Remembers how many elements to expect; the path itself is built when the last of them
        // arrives.
        mPathDict->insert(kElementCount, attributes.value(kElementCount));
    } else if (name == kPathElements) {
        if (!mPathElements)
            mPathElements.emplace();
        mPathElements->append(attributes);
        // A path element outside a path, or more elements than announced, never completes a path.
        if (!mPathDict || mPathElements->size() != mPathDict->value(kElementCount).toString().toInt())
            return;
        platform::BezierPath path;
        RKBezierPathConvertor::loadPathWithElements(path, mPathDict->value(kElementCount), *mPathElements);
        // Paths from older documents, or from ones without a version, are converted before use.
        if (mXMLVersionNumber.isEmpty() || platform::compareVersions(mXMLVersionNumber, kDocumentVersion) < 0)
            path = updatePath(path);
        setPath(path);
        updateDirtyRect();
        // Cleared so that the next path starts fresh and didEndElement() finds no unfinished one.
        mPathDict.reset();
        mPathElements.reset();
    } else if (name == kTextElement) {
        // An empty string, unlike no value, means that text is being collected.
        mParsedTextCache = QString();
    }
}

void RKDrawableObject::foundCharacters(platform::XmlParser &, const QString &characters)
{
    // A parser may deliver one text in several pieces, so they are joined. Characters outside a
    // text element are dropped.
    if (mParsedTextCache)
        mParsedTextCache->append(characters);
}

void RKDrawableObject::didEndElement(platform::XmlParser &parser, const QString &name)
{
    if (name == kAnnotationProperty) {
        // A path announced with more elements than it holds never became the object's path; one announced
        // empty is a stored empty path, which simply leaves the object's own.
        if (mPathDict && mPathDict->value(kElementCount).toString().toInt() > 0)
            mReadFailed = true;
        mReadEnd = parser.tokenEnd();
        platform::XmlParserDelegate *parent = mParserDelegaate;
        mParserDelegaate = nullptr;
        // Marks the finished object for repainting after the single steps of reading, and before
        // the parent takes the parser back.
        updateDirtyRect();
        parser.setDelegate(parent);
    } else if (name == kAnnotationElement) {
        // Records the end but keeps the parser, because the property element may still follow.
        mReadEnd = parser.tokenEnd();
    } else if (name == kAnnotationContainerElement && !mPropertyRead && mParserDelegaate) {
        // The annotations end and this one never had its property element.
        platform::XmlParserDelegate *parent = mParserDelegaate;
        giveUpReading(parser);
        // The end event is handed on, so the parent can close its own list of annotations.
        parent->didEndElement(parser, name);
    } else if (name == kTextElement) {
        if (mParsedTextCache)
            setTextData(*mParsedTextCache);
        mParsedTextCache.reset();
    }
}

void RKDrawableObject::setAttributes(const platform::XmlAttributes &attributes)
{
    // Goes through the setters so that knob image and outline follow the values. Missing lock or
    // angle attributes read as unlocked and 0.
    setLockState(boolValue(attributes.value(kLockState)));
    rotateByAngle(floatValue(attributes.value(kShape_RotationAngle)));
    moveToLocation(GeometryStrings::pointFromString(attributes.value(kShape_Location)));
    setSize(GeometryStrings::sizeFromString(attributes.value(kShape_Size)));
}
