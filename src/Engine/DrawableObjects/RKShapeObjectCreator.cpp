#include "Engine/DrawableObjects/RKShapeObjectCreator.h"

#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKEvent.h"
#include "Engine/RKUndoManager.h"
#include "Engine/Tools/DKEditing.h"
#include "Engine/Tools/GeometryFunctions.h"
#include "Engine/Tools/QuartzExtension.h"
#include "UI/Properties/RKPropertiesHandler.h"

RKShapeObjectCreator::RKShapeObjectCreator(RKObjectCreatorDataSource *dataSource) : RKBaseCreator(dataSource)
{
}

RKShapeObjectCreator::~RKShapeObjectCreator() = default;

std::shared_ptr<RKShapeObject> RKShapeObjectCreator::newShapeOfType(int32_t shapeType) const
{
    // The capsule keeps the class the kinds table names for it; every other kind is a plain shape
    // with the kind's outline (shapes with text are the annotation shape tool's).
    if (shapeType == kShapeCapsule)
        return RKShapeKinds::shapeOfType(shapeType, nullptr, nullptr);
    if (RKShapeKinds::classNameForShapeType(shapeType).isEmpty())
        return nullptr;
    std::shared_ptr<RKShapeObject> shape = shapeClass();
    const QRectF unit = RKDrawableObject::unitRectAtOrigin();
    if (const auto outline = RKShapeKinds::outlineForShapeType(shapeType, unit))
        shape->appendOutline(*outline);
    shape->initializeShapeWithRect(unit);
    shape->setShapeType(shapeType);
    return shape;
}

std::shared_ptr<RKShapeObject> RKShapeObjectCreator::shapeClass() const
{
    return std::make_shared<RKShapeObject>(nullptr, nullptr);
}

int32_t RKShapeObjectCreator::toolShapeType() const
{
    return propertiesHandler() ? int32_t(propertiesHandler()->propertiesDict().value(kShapeTypeKey).toInt())
                               : 0;
}

std::shared_ptr<RKShapeObject> RKShapeObjectCreator::pendingShape() const
{
    return std::dynamic_pointer_cast<RKShapeObject>(pendingObject());
}

QString RKShapeObjectCreator::cursorImageNameForShapeType(int32_t shapeType)
{
    switch (shapeType) {
    case kShapeRoundedRectangle:
        return QStringLiteral("S1");
    case kShapeEllipse:
        return QStringLiteral("S2");
    case kShapePolygon:
        return QStringLiteral("S3");
    case kShapeDiamond:
        return QStringLiteral("S4");
    case kShapeFreehand:
        return QStringLiteral("S5");
    case kShapeCapsule:
        return QStringLiteral("S8");
    case kShapeParallelogram:
        return QStringLiteral("S7");
    default:
        return QStringLiteral("S6");
    }
}

std::optional<QCursor> RKShapeObjectCreator::cursor() const
{
    return toolCursorNamed(cursorImageNameForShapeType(toolShapeType()));
}

bool RKShapeObjectCreator::needsSpaceDrag()
{
    mCurrentShape = toolShapeType();
    return mCurrentShape != kShapePolygon && mCurrentShape != kShapeFreehand;
}

void RKShapeObjectCreator::createGuideline()
{
    createGuidelinesForPendingObject();
}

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

    const QVariantMap properties =
        propertiesHandler() ? propertiesHandler()->propertiesDict() : QVariantMap();
    const QVariantMap shadow =
        propertiesHandler() ? propertiesHandler()->shadowPropDictionary() : QVariantMap();
    mCurrentShape = int32_t(properties.value(kShapeTypeKey).toInt());

    if (mCurrentShape == kShapePolygon && !mShapePath.isEmpty()) {
        addPolygonVertex(mouseDownPoint(), event.clickCount());
        return;
    }
    std::shared_ptr<RKShapeObject> shape = newShapeOfType(mCurrentShape);
    if (!shape)
        return;
    if (mCurrentShape == kShapeFreehand || mCurrentShape == kShapePolygon) {
        mShapePath = platform::BezierPath();
        mShapePath.moveToPoint(mouseDownPoint());
    }
    // Outlines the user draws, and the capsule that is rebuilt at every size, start from nothing.
    if (mCurrentShape == kShapeFreehand || mCurrentShape == kShapePolygon || mCurrentShape == kShapeCapsule)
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

void RKShapeObjectCreator::addPolygonVertex(QPointF point, int clickCount)
{
    const auto shape = pendingShape();
    QPointF first[3];
    mShapePath.elementAtIndex(0, first);
    // The 6 x 6 square round the first vertex, its far edges excluded.
    const QRectF closeArea(first[0] - QPointF(3, 3), QSizeF(6, 6));
    const bool inCloseArea = point.x() >= closeArea.left() && point.x() < closeArea.right() &&
                             point.y() >= closeArea.top() && point.y() < closeArea.bottom();
    if (inCloseArea || clickCount == 2) {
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

void RKShapeObjectCreator::mouseDragged(const RKEvent &event)
{
    RKBaseCreator::mouseDragged(event);
    const auto shape = pendingShape();
    const QPointF point = locationInView(event);
    if (mCurrentShape == kShapeFreehand) {
        switchToCrosshairCursor();
        mShapePath.lineToPoint(point);
        if (!shape || !QuartzExtension::isValidPath(mShapePath))
            return;
        shape->setAsCanonicalPath(mShapePath);
        createGuideline();
    } else if (mCurrentShape != kShapePolygon && shape) {
        switchToCrosshairCursor();
        const QPointF offset = mouseDowntoDragOffset();
        if (event.hasModifier(kShiftKeyMask)) {
            const QSizeF equal = MakePointEquidistant(QSizeF(offset.x(), offset.y()));
            shape->moveToLocation(mouseDownPoint() + QPointF(equal.width(), equal.height()) / 2.0);
            shape->setSize(equal);
        } else {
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
    if (mCurrentShape != kShapePolygon)
        return;
    if (toolShapeType() != kShapePolygon) {
        cleanUpDanglingObject();
        return;
    }
    const auto shape = pendingShape();
    if (mShapePath.isEmpty() || !shape)
        return;
    QPointF point = convertPointFromWindow(event.locationInWindow());
    if (mShapePath.elementCount() > 1) {
        if (event.hasModifier(kShiftKeyMask)) {
            const platform::BezierPath drawn = shape->transformedPath();
            QPointF fixed[3];
            const int count = drawn.elementCount();
            if (count >= 2) {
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

void RKShapeObjectCreator::terminatePolyShapeCreation()
{
    clearGuidelines();
    enableUndo();
    if (!mShapePath.isEmpty()) {
        mShapePath = DKEditing::bezierPathByRemovingTrailingElements(mShapePath, 1);
        mShapePath.closePath();
        if (const auto shape = pendingShape(); shape && QuartzExtension::isValidPath(mShapePath))
            shape->setAsCanonicalPath(mShapePath);
    }
    mShapePath = platform::BezierPath();
}

void RKShapeObjectCreator::mouseUp(const RKEvent &event)
{
    if (mCurrentShape != kShapePolygon)
        enableUndo();
    RKBaseCreator::mouseUp(event);
    giveLayersToPendingShape();
    const auto shape = pendingShape();
    if (mCurrentShape == kShapePolygon) {
        markFirstResizeDrag();
        return;
    }
    if (mCurrentShape == kShapeFreehand) {
        if (QuartzExtension::isValidPath(mShapePath)) {
            mShapePath.closePath();
            if (shape) {
                shape->setAsCanonicalPath(mShapePath);
                addToDataSource(shape);
            }
        }
        mShapePath = platform::BezierPath();
    } else if (shape) {
        const QSizeF size = shape->size();
        // A click without a drag, or a shape with no width or no height, adds nothing.
        if (size.width() != 0 && size.height() != 0 && size != QSizeF(1, 1))
            addToDataSource(shape);
        shape->updateDirtyRect();
    }
    setPendingObject(nullptr);
    setToolCursor();
}

void RKShapeObjectCreator::keyDown(const RKEvent &event)
{
    if (event.keyCode() == kEscapeKeyCode && mCurrentShape == kShapePolygon && !mShapePath.isEmpty())
        terminatePolyShapeCreation();
    RKBaseCreator::keyDown(event);
}

void RKShapeObjectCreator::flagsChanged(const RKEvent &event)
{
    RKBaseCreator::flagsChanged(event);
    // The rubber band follows Shift at once, without waiting for the pointer to move.
    if (pendingObject() && mCurrentShape == kShapePolygon)
        mouseMoved(RKEvent(RKEvent::Type::MouseMoved, mLastMovedWindowPoint, event.modifierFlags()));
}

void RKShapeObjectCreator::cleanUpDanglingObject()
{
    if (mCurrentShape == kShapePolygon && !mShapePath.isEmpty())
        terminatePolyShapeCreation();
    RKBaseCreator::cleanUpDanglingObject();
}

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
    std::shared_ptr<RKShapeObject> shape;
    switch (kind) {
    case kShapeRectangle:
    case kShapeEllipse:
    case kShapeFreehand:
        shape = newShapeOfType(kind);
        break;
    case kShapePolygon:
    case kShapeParallelogram:
        // The polygon's own outline comes with the stored path.
        shape = newShapeOfType(kShapeParallelogram);
        break;
    default:
        return nullptr;
    }
    if (!shape)
        return nullptr;
    shape->addBasicProperties(info);
    shape->shouldFillComposite(true);
    shape->setCurrentUndoManager(getActiveUndoManager());
    if (propertiesHandler())
        shape->setToolId(propertiesHandler()->propertiesDict().value(kToolId).toString());
    if (!shape->layer())
        shape->setLayer(layerForKey(kAnnotationLayer), layerForKey(kSelectionLayer));
    return shape;
}
