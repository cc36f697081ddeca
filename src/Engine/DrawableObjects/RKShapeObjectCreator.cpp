/*
 * Turns mouse and key events into a new shape, which stays the pending object until it is handed
 * to the data source. The kind read at mouse down decides how: a drag sets centre and size, a
 * freehand path grows with the drag, and a polygon stays open across several clicks. The last two
 * collect their points in mShapePath and refit the shape to that path as it changes. Undo goes off
 * at mouse down and has to be on again before the shape is added.
 */
#include "Engine/DrawableObjects/RKShapeObjectCreator.h"

#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKUndoManager.h"
#include "Engine/Tools/DKEditing.h"
#include "Engine/Tools/GeometryFunctions.h"
#include "Engine/Tools/QuartzExtension.h"
#include "Global Declarations/RKPropertiesHandler.h"

RKShapeObjectCreator::RKShapeObjectCreator(RKObjectCreatorDataSource *dataSource) : RKBaseCreator(dataSource)
{
}

RKShapeObjectCreator::~RKShapeObjectCreator() = default;

// The outline is made for the unit rectangle and the shape's size scales it, so dragging only has
// to change size and location. The result has no layers yet.
std::shared_ptr<RKShapeObject> RKShapeObjectCreator::newShapeOfType(int32_t shapeType) const
{
    // The capsule keeps the class the kinds table names for it; every other kind is a plain shape
    // with the kind's outline (shapes with text are the annotation shape tool's).
    if (RKShapeKinds::toolKeepsClass(shapeType))
        return RKShapeKinds::shapeOfType(shapeType, nullptr, nullptr);
    if (RKShapeKinds::classNameForShapeType(shapeType).isEmpty())
        return nullptr;
    std::shared_ptr<RKShapeObject> shape = shapeClass();
    const QRectF unit = RKDrawableObject::unitRectAtOrigin();
    // A kind the table has no outline for keeps the empty path from shapeClass() until
    // setAsCanonicalPath() gives it one.
    if (const auto outline = RKShapeKinds::outlineForShapeType(shapeType, unit))
        shape->appendOutline(*outline);
    shape->initializeShapeWithRect(unit);
    shape->setShapeType(shapeType);
    return shape;
}

// A subclass overrides this to make another class, while newShapeOfType() still sets the outline,
// rectangle and kind.
std::shared_ptr<RKShapeObject> RKShapeObjectCreator::shapeClass() const
{
    return std::make_shared<RKShapeObject>(nullptr, nullptr);
}

// Reads the tool's present setting, which can differ from mCurrentShape while a polygon is open.
// Without a handler, or without the key, the answer is 0, the rectangle.
int32_t RKShapeObjectCreator::toolShapeType() const
{
    return propertiesHandler() ? int32_t(propertiesHandler()->propertiesDict().value(kShapeTypeKey).toInt())
                               : 0;
}

// Goes by mCurrentShape and not by the tool property, so a shape already begun is finished the way
// it was started.
RKCreationStyle RKShapeObjectCreator::creation() const
{
    return RKShapeKinds::creationForShapeType(mCurrentShape);
}

std::shared_ptr<RKShapeObject> RKShapeObjectCreator::pendingShape() const
{
    return std::dynamic_pointer_cast<RKShapeObject>(pendingObject());
}

QString RKShapeObjectCreator::cursorImageNameForShapeType(int32_t shapeType)
{
    return RKShapeKinds::cursorNameForShapeType(shapeType);
}

std::optional<QCursor> RKShapeObjectCreator::cursor() const
{
    return toolCursorNamed(cursorImageNameForShapeType(toolShapeType()));
}

// Also stores the tool's kind in mCurrentShape, so creation() answers for that kind from here on.
bool RKShapeObjectCreator::needsSpaceDrag()
{
    mCurrentShape = toolShapeType();
    return RKShapeKinds::creationForShapeType(mCurrentShape) == RKCreationStyle::DragOut;
}

void RKShapeObjectCreator::createGuideline()
{
    createGuidelinesForPendingObject();
}

// The shape is made without layers, so drags, moves and mouse up all pass through here. The layer
// test makes repeated calls harmless.
void RKShapeObjectCreator::giveLayersToPendingShape()
{
    const auto shape = pendingObject();
    if (shape && !shape->layer())
        shape->setLayer(layerForKey(kAnnotationLayer), layerForKey(kSelectionLayer));
}

void RKShapeObjectCreator::mouseDown(const RKEvent &event)
{
    disableUndo();
    RKBaseCreator::mouseDown(event);
    switchToCrosshairCursor();

    const QVariantMap properties = toolProperties();
    const QVariantMap shadow = toolShadowProperties();
    mCurrentShape = int32_t(properties.value(kShapeTypeKey).toInt());

    // A path that is not empty means a polygon is open, so this click extends or closes it and
    // must not make a second shape.
    if (creation() == RKCreationStyle::ClickVertices && !mShapePath.isEmpty()) {
        addPolygonVertex(mouseDownPoint(), event.clickCount());
        return;
    }
    std::shared_ptr<RKShapeObject> shape = newShapeOfType(mCurrentShape);
    if (!shape)
        return;
    // mShapePath now holds only its starting move. For a polygon this also marks it as open for
    // the next mouse down.
    if (creation() == RKCreationStyle::Freehand || creation() == RKCreationStyle::ClickVertices) {
        mShapePath = platform::BezierPath();
        mShapePath.moveToPoint(mouseDownPoint());
    }
    // With a size of 0 by 0, a click without a drag leaves nothing for mouseUp() to add.
    if (RKShapeKinds::startsEmpty(mCurrentShape))
        shape->setSize(QSizeF(0, 0));
    shape->setProperties(properties);
    shape->setZoomFactor(zoomFactor());
    shape->setCurrentUndoManager(getActiveUndoManager());
    if (!shadow.isEmpty())
        shape->setShadowProperties(shadow);
    shape->moveToLocation(mouseDownPoint());
    shape->setToolId(properties.value(kToolActionId).toString());
    setPendingObject(shape);
}

// The last element of mShapePath is normally the rubber band. Adding a line fixes the old band end
// as a vertex and makes the new point the band, which the next mouse move replaces.
void RKShapeObjectCreator::addPolygonVertex(QPointF point, int clickCount)
{
    const auto shape = pendingShape();
    QPointF first[3];
    // Element 0 is the starting move, so first[0] is the first vertex.
    mShapePath.elementAtIndex(0, first);
    // The 6 x 6 square round the first vertex, its far edges excluded.
    const QRectF closeArea(first[0] - QPointF(3, 3), QSizeF(6, 6));
    // With the first vertex at (100, 100), a click at (97, 102.9) closes the polygon, while one at
    // x = 103 adds a vertex.
    const bool inCloseArea = point.x() >= closeArea.left() && point.x() < closeArea.right() &&
                             point.y() >= closeArea.top() && point.y() < closeArea.bottom();
    if (inCloseArea || clickCount == 2) {
        // This comes first because it turns undo back on for the addition and gives the shape its
        // closed outline. It also empties mShapePath, so the validity test below has to ask the
        // shape.
        terminatePolyShapeCreation();
        if (shape && QuartzExtension::isValidPath(shape->transformedPath()))
            addToDataSource(shape);
        setPendingObject(nullptr);
        setToolCursor();
        return;
    }
    mShapePath.lineToPoint(point);
    if (shape)
        shape->setAsCanonicalPath(mShapePath);
}

// An open polygon takes nothing from a drag except its layers; its rubber band follows
// mouseMoved().
void RKShapeObjectCreator::mouseDragged(const RKEvent &event)
{
    RKBaseCreator::mouseDragged(event);
    const auto shape = pendingShape();
    const QPointF point = locationInView(event);
    if (creation() == RKCreationStyle::Freehand) {
        switchToCrosshairCursor();
        // The point is kept even while the path is not yet valid, so later drags can complete it.
        mShapePath.lineToPoint(point);
        if (!shape || !QuartzExtension::isValidPath(mShapePath))
            return;
        shape->setAsCanonicalPath(mShapePath);
        createGuideline();
    } else if (creation() != RKCreationStyle::ClickVertices && shape) {
        switchToCrosshairCursor();
        const QPointF offset = mouseDowntoDragOffset();
        if (event.hasModifier(kShiftKeyMask)) {
            const QSizeF equal = MakePointEquidistant(QSizeF(offset.x(), offset.y()));
            // The centre is half the equalised size away from the press point, not halfway to the
            // pointer, so the pressed corner stays put.
            shape->moveToLocation(mouseDownPoint() + QPointF(equal.width(), equal.height()) / 2.0);
            shape->setSize(equal);
        } else {
            // Location is the shape's centre: a drag from (10, 10) to (50, 30) puts it at (30, 20)
            // with a size of 40 by 20.
            shape->moveToLocation((mouseDownPoint() + point) / 2.0);
            shape->setSize(QSizeF(offset.x(), offset.y()));
        }
    }
    giveLayersToPendingShape();
}

void RKShapeObjectCreator::mouseMoved(const RKEvent &event)
{
    RKBaseCreator::mouseMoved(event);
    mLastMovedWindowPoint = event.locationInWindow();
    if (creation() != RKCreationStyle::ClickVertices)
        return;
    // The tool was switched to a kind that is not clicked together while a polygon was open, so
    // the polygon is wound up instead of following the pointer.
    if (RKShapeKinds::creationForShapeType(toolShapeType()) != RKCreationStyle::ClickVertices) {
        cleanUpDanglingObject();
        return;
    }
    const auto shape = pendingShape();
    if (mShapePath.isEmpty() || !shape)
        return;
    QPointF point = convertPointFromWindow(event.locationInWindow());
    // With one element there is only the starting move and no band to replace; removing it would
    // lose the first vertex.
    if (mShapePath.elementCount() > 1) {
        if (event.hasModifier(kShiftKeyMask)) {
            const platform::BezierPath drawn = shape->transformedPath();
            QPointF fixed[3];
            const int count = drawn.elementCount();
            if (count >= 2) {
                // The last element is the band, so the one before it is the last fixed vertex,
                // from which Shift aligns the new point.
                drawn.elementAtIndex(count - 2, fixed);
                point = OrthogonalPoint(fixed[0], point);
            }
        }
        mShapePath = DKEditing::bezierPathByRemovingTrailingElements(mShapePath, 1);
    }
    mShapePath.lineToPoint(point);
    shape->setAsCanonicalPath(mShapePath);
    giveLayersToPendingShape();
    createGuideline();
    shape->updateDirtyRect();
}

// Closes the outline but neither adds nor clears the pending shape; that is left to the caller.
// The pending shape must still be set when this runs, or the closed path reaches no shape.
void RKShapeObjectCreator::terminatePolyShapeCreation()
{
    clearGuidelines();
    enableUndo();
    if (!mShapePath.isEmpty()) {
        // Drops the rubber band: start, A, B, band becomes start, A, B, closed. After a double
        // click this drops the point its first click appended.
        mShapePath = DKEditing::bezierPathByRemovingTrailingElements(mShapePath, 1);
        mShapePath.closePath();
        if (const auto shape = pendingShape(); shape && QuartzExtension::isValidPath(mShapePath))
            shape->setAsCanonicalPath(mShapePath);
    }
    mShapePath = platform::BezierPath();
}

void RKShapeObjectCreator::mouseUp(const RKEvent &event)
{
    // A polygon keeps undo off between clicks; terminatePolyShapeCreation() turns it on again.
    if (creation() != RKCreationStyle::ClickVertices)
        enableUndo();
    RKBaseCreator::mouseUp(event);
    giveLayersToPendingShape();
    const auto shape = pendingShape();
    // Returning here keeps the pending shape and mShapePath for the next click.
    if (creation() == RKCreationStyle::ClickVertices) {
        markFirstResizeDrag();
        return;
    }
    if (creation() == RKCreationStyle::Freehand) {
        if (QuartzExtension::isValidPath(mShapePath)) {
            mShapePath.closePath();
            if (shape) {
                shape->setAsCanonicalPath(mShapePath);
                addToDataSource(shape);
            }
        }
        mShapePath = platform::BezierPath();
    } else if (shape) {
        // A shape no drag has resized still has the 1 by 1 size of the unit rectangle, or 0 by 0
        // if its kind starts empty.
        const QSizeF size = shape->size();
        // A click without a drag, or a shape with no width or no height, adds nothing.
        if (size.width() != 0 && size.height() != 0 && size != QSizeF(1, 1))
            addToDataSource(shape);
        shape->updateDirtyRect();
    }
    setPendingObject(nullptr);
    setToolCursor();
}

// Escape ends the open polygon before the base class sees the key, so undo is on and mShapePath is
// empty by then.
void RKShapeObjectCreator::keyDown(const RKEvent &event)
{
    if (event.keyCode() == kEscapeKeyCode && creation() == RKCreationStyle::ClickVertices &&
        !mShapePath.isEmpty())
        terminatePolyShapeCreation();
    RKBaseCreator::keyDown(event);
}

void RKShapeObjectCreator::flagsChanged(const RKEvent &event)
{
    RKBaseCreator::flagsChanged(event);
    // The rubber band follows Shift at once, without waiting for the pointer to move.
    if (pendingObject() && creation() == RKCreationStyle::ClickVertices)
        mouseMoved(RKEvent(RKEvent::Type::MouseMoved, mLastMovedWindowPoint, event.modifierFlags()));
}

// The polygon is ended first, while its shape is still pending; otherwise mShapePath would stay
// filled and the next click would extend it.
void RKShapeObjectCreator::cleanUpDanglingObject()
{
    if (creation() == RKCreationStyle::ClickVertices && !mShapePath.isEmpty())
        terminatePolyShapeCreation();
    RKBaseCreator::cleanUpDanglingObject();
}

// The path is empty between a polygon's first click and the first move, so there is nothing to
// draw yet.
void RKShapeObjectCreator::drawPendingObject(platform::GraphicsContext &context)
{
    if (const auto shape = pendingObject(); shape && !shape->transformedPath().isEmpty())
        shape->drawInRect(QRectF(), context);
}

void RKShapeObjectCreator::drawPendingObjectWithTransformation(const QTransform &transformation,
                                                               platform::GraphicsContext &context)
{
    if (const auto shape = pendingObject(); shape && !shape->transformedPath().isEmpty())
        shape->drawInRect(QRectF(), transformation, context);
}

void RKShapeObjectCreator::drawSelectedState(platform::GraphicsContext &context)
{
    if (const auto shape = pendingObject(); shape && shape->selectionState())
        shape->drawSelectedState(context);
}

std::shared_ptr<RKShapeObject> RKShapeObjectCreator::getObjectWithInfo(const QVariantMap &info)
{
    const int32_t kind = int32_t(info.value(kShapeTypeKey).toInt());
    const std::optional<int32_t> madeAs = RKShapeKinds::restoredKindOf(kind);
    std::shared_ptr<RKShapeObject> shape = madeAs ? newShapeOfType(*madeAs) : nullptr;
    if (!shape)
        return nullptr;
    shape->addBasicProperties(info);
    // Set after the stored properties are applied, so the shape punches a hole whatever they hold.
    shape->shouldFillComposite(true);
    shape->setCurrentUndoManager(getActiveUndoManager());
    if (propertiesHandler())
        shape->setToolId(propertiesHandler()->propertiesDict().value(kToolId).toString());
    if (!shape->layer())
        shape->setLayer(layerForKey(kAnnotationLayer), layerForKey(kSelectionLayer));
    return shape;
}

void ravikRegisterRKShapeObjectCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKShapeObjectCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKShapeObjectCreator>());
}
