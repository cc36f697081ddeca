#include "Engine/DrawableObjects/RKArrowCreator.h"

#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/RKCornerPath.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKUndoManager.h"
#include "Engine/Tools/GeometryFunctions.h"
#include "Global Declarations/RKPropertiesHandler.h"

RKArrowCreator::RKArrowCreator(RKObjectCreatorDataSource *dataSource) : RKBaseCreator(dataSource)
{
}

RKArrowCreator::~RKArrowCreator() = default;

int32_t RKArrowCreator::toolArrowType() const
{
    return propertiesHandler() ? int32_t(propertiesHandler()->propertiesDict().value(kArrowKey).toInt()) : 0;
}

std::shared_ptr<RKStraightArrow> RKArrowCreator::pendingArrow() const
{
    return std::dynamic_pointer_cast<RKStraightArrow>(pendingObject());
}

QString RKArrowCreator::cursorImageNameForArrowType(int32_t arrowType)
{
    switch (arrowType) {
    case kCurvedArrowType:
        return QStringLiteral("A3");
    case kPolylineArrowType:
        return QStringLiteral("A2");
    default:
        return QStringLiteral("A1");
    }
}

std::optional<QCursor> RKArrowCreator::cursor() const
{
    return toolCursorNamed(cursorImageNameForArrowType(toolArrowType()));
}

bool RKArrowCreator::needsSpaceDrag()
{
    mArrowStyle = toolArrowType();
    return !isBuiltByClicks();
}

void RKArrowCreator::mouseDown(const RKEvent &event)
{
    RKBaseCreator::mouseDown(event);
    disableUndo();
    const QVariantMap properties =
        propertiesHandler() ? propertiesHandler()->propertiesDict() : QVariantMap();
    const QVariantMap shadow =
        propertiesHandler() ? propertiesHandler()->shadowPropDictionary() : QVariantMap();
    mArrowStyle = int32_t(properties.value(kArrowKey).toInt());
    switchToCrosshairCursor();

    std::shared_ptr<RKStraightArrow> made;
    if (!pendingObject()) {
        made = RKStraightArrow::initStraightArrowWithLayer(layerForKey(kAnnotationLayer),
                                                           layerForKey(kSelectionLayer));
    }
    if (isBuiltByClicks()) {
        if (mPath) {
            const auto arrow = pendingArrow();
            if (event.clickCount() < 2) {
                RKCornerPath::appendClick(*mPath, mouseDownPoint(), mArrowStyle == kCurvedArrowType);
                if (arrow)
                    arrow->setAsCanonicalPath(*mPath);
                return;
            }
            terminateArrowCreation();
            if (arrow && RKCornerPath::isValidPath(arrow->bezierPath()))
                addToDataSource(arrow);
            setToolCursor();
            setPendingObject(nullptr);
            return;
        }
        mPath = platform::BezierPath();
        mPath->moveToPoint(mouseDownPoint());
    }
    if (!made)
        return;
    made->setCurrentUndoManager(getActiveUndoManager());
    made->setProperties(properties);
    made->setZoomFactor(zoomFactor());
    if (!shadow.isEmpty())
        made->setShadowProperties(shadow);
    made->moveToLocation(mouseDownPoint());
    made->initialLineCreation();
    made->setToolId(properties.value(kToolActionId).toString());
    setPendingObject(made);
}

void RKArrowCreator::mouseDragged(const RKEvent &event)
{
    RKBaseCreator::mouseDragged(event);
    if (isBuiltByClicks()) {
        appendPathForCornerArrowAtPoint(mouseDragPoint(), event);
        return;
    }
    if (event.hasModifier(kShiftKeyMask))
        setMouseDragPoint(OrthogonalPoint(mouseDownPoint(), mouseDragPoint()));
    const auto arrow = pendingArrow();
    if (!arrow)
        return;
    arrow->moveToLocation(mouseDragPoint());
    const QPointF offset = mouseDragPoint() - mouseDownPoint();
    arrow->setSize(QSizeF(offset.x(), offset.y()));
    arrow->continueLineCreation();
}

void RKArrowCreator::mouseMoved(const RKEvent &event)
{
    RKBaseCreator::mouseMoved(event);
    if (isBuiltByClicks())
        appendPathForCornerArrowAtPoint(mouseMovedPoint(), event);
}

void RKArrowCreator::mouseUp(const RKEvent &event)
{
    RKBaseCreator::mouseUp(event);
    if (isBuiltByClicks()) {
        markFirstResizeDrag();
        return;
    }
    enableUndo();
    const auto arrow = pendingArrow();
    const QSizeF size = arrow ? arrow->transformedPath().bounds().size() : QSizeF();
    if (arrow) {
        if (size == QSizeF(0, 0) || size == QSizeF(1, 1))
            arrow->updateDirtyRect();
        else
            addToDataSource(arrow);
    }
    setPendingObject(nullptr);
    setToolCursor();
}

void RKArrowCreator::keyDown(const RKEvent &event)
{
    if (event.keyCode() == kEscapeKeyCode && pendingObject())
        cleanUpDanglingObject();
    RKBaseCreator::keyDown(event);
}

void RKArrowCreator::cleanUpDanglingObject()
{
    if (isBuiltByClicks() && mPath)
        terminateArrowCreation();
    RKBaseCreator::cleanUpDanglingObject();
}

void RKArrowCreator::drawPendingObject(platform::GraphicsContext &context)
{
    const auto arrow = pendingObject();
    if (!arrow)
        return;
    const QRectF bounds = arrow->transformedPath().bounds();
    if (bounds.width() > 0 || bounds.height() > 0)
        arrow->drawInRect(QRectF(), context);
}

void RKArrowCreator::appendPathForCornerArrowAtPoint(QPointF point, const RKEvent &event)
{
    if (toolArrowType() != mArrowStyle) {
        giveUpForChangedKind();
        return;
    }
    if (mPath)
        moveClickedPathRubberBand(*mPath, point, mArrowStyle == kCurvedArrowType,
                                  event.hasModifier(kShiftKeyMask), canonicalPathSetter());
}

void RKArrowCreator::terminateArrowCreation()
{
    finishClickedPath(mPath, canonicalPathSetter());
}

RKBaseCreator::CanonicalPathSetter RKArrowCreator::canonicalPathSetter() const
{
    return [arrow = pendingArrow()](const std::optional<platform::BezierPath> &path) {
        if (arrow)
            arrow->setAsCanonicalPath(path);
    };
}

void ravikRegisterRKArrowCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKArrowCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKArrowCreator>());
}
