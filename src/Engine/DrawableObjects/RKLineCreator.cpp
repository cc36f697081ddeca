#include "Engine/DrawableObjects/RKLineCreator.h"

#include "Engine/DrawableObjects/RKBracedLine.h"
#include "Engine/DrawableObjects/RKCornerPath.h"
#include "Engine/DrawableObjects/RKCorneredLine.h"
#include "Engine/DrawableObjects/RKStraightLine.h"
#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKUndoManager.h"
#include "Engine/Tools/GeometryFunctions.h"
#include "Global Declarations/RKPropertiesHandler.h"

RKLineCreator::RKLineCreator(RKObjectCreatorDataSource *dataSource) : RKBaseCreator(dataSource)
{
}

RKLineCreator::~RKLineCreator() = default;

int32_t RKLineCreator::toolLineType() const
{
    return propertiesHandler() ? int32_t(propertiesHandler()->propertiesDict().value(kLineTypeKey).toInt())
                               : 0;
}

QString RKLineCreator::cursorImageNameForLineType(int32_t lineType)
{
    switch (lineType) {
    case kSharpCorneredLineType:
        return QStringLiteral("L2");
    case kRoundCorneredLineType:
        return QStringLiteral("L3");
    case kCurlyBraceLineType:
        return QStringLiteral("L4");
    case kRoundBraceLineType:
        return QStringLiteral("L5");
    case kSquareBraceLineType:
        return QStringLiteral("L6");
    default:
        return QStringLiteral("L1");
    }
}

std::optional<QCursor> RKLineCreator::cursor() const
{
    return toolCursorNamed(cursorImageNameForLineType(toolLineType()));
}

bool RKLineCreator::needsSpaceDrag()
{
    mLineType = toolLineType();
    return !isCornered();
}

std::shared_ptr<RKLineObject> RKLineCreator::newLineOfType(int32_t lineType)
{
    const auto layer = layerForKey(kAnnotationLayer);
    const auto selection = layerForKey(kSelectionLayer);
    switch (lineType) {
    case kStraightLineType:
        return RKStraightLine::initLineInLayer(layer, selection);
    case kSharpCorneredLineType:
        return RKCorneredLine::initSharpCorneredLineInLayer(layer, selection);
    case kRoundCorneredLineType:
        return RKCorneredLine::initRoundCorneredLineInLayer(layer, selection);
    case kCurlyBraceLineType:
        return RKBracedLine::initCurlyBracedLineInLayer(layer, selection);
    case kRoundBraceLineType:
        return RKBracedLine::initRoundBracedLineInLayer(layer, selection);
    case kSquareBraceLineType:
        return RKBracedLine::initSquareBracedLineInLayer(layer, selection);
    default:
        return nullptr;
    }
}

void RKLineCreator::mouseDown(const RKEvent &event)
{
    disableUndo();
    RKBaseCreator::mouseDown(event);
    switchToCrosshairCursor();

    const QVariantMap properties = toolProperties();
    const QVariantMap shadow = toolShadowProperties();
    mLineType = int32_t(properties.value(kLineTypeKey).toInt());

    if (isCornered() && mPath) {
        if (event.clickCount() >= 2) {
            endPathCreation();
            return;
        }
        RKCornerPath::appendClick(*mPath, mouseDownPoint(), mLineType == kRoundCorneredLineType);
        if (const auto line = std::dynamic_pointer_cast<RKCorneredLine>(pendingObject()))
            line->setAsCanonicalPath(*mPath);
        return;
    }
    const std::shared_ptr<RKLineObject> line = newLineOfType(mLineType);
    if (!line)
        return;
    if (isCornered()) {
        mPath = platform::BezierPath();
        mPath->moveToPoint(mouseDownPoint());
    }
    line->setCurrentUndoManager(getActiveUndoManager());
    line->setZoomFactor(zoomFactor());
    line->setProperties(properties);
    if (!shadow.isEmpty())
        line->setShadowProperties(shadow);
    line->moveToLocation(mouseDownPoint());
    line->initialLineCreation();
    line->setToolId(properties.value(kToolActionId).toString());
    setPendingObject(line);
}

void RKLineCreator::mouseDragged(const RKEvent &event)
{
    RKBaseCreator::mouseDragged(event);
    if (isCornered()) {
        appendPathForCornerLineAtPoint(mouseDragPoint(), event);
        return;
    }
    const auto line = std::dynamic_pointer_cast<RKLineObject>(pendingObject());
    if (!line)
        return;
    QPointF point = mouseDragPoint();
    if (event.hasModifier(kShiftKeyMask)) {
        point = OrthogonalPoint(mouseDownPoint(), point);
        setMouseDragPoint(point);
    }
    const QPointF offset = point - mouseDownPoint();
    line->moveToLocation(line->lineType() == kStraightLineType ? point : (mouseDownPoint() + point) / 2.0);
    line->setSize(QSizeF(offset.x(), offset.y()));
    line->continueLineCreation();
}

void RKLineCreator::mouseMoved(const RKEvent &event)
{
    RKBaseCreator::mouseMoved(event);
    if (isCornered())
        appendPathForCornerLineAtPoint(mouseMovedPoint(), event);
}

void RKLineCreator::mouseUp(const RKEvent &event)
{
    RKBaseCreator::mouseUp(event);
    if (isCornered()) {
        markFirstResizeDrag();
        return;
    }
    enableUndo();
    const auto line = pendingObject();
    const QSizeF size = line ? line->transformedPath().bounds().size() : QSizeF();
    if (line) {
        if (size == QSizeF(0, 0) || size == QSizeF(1, 1))
            line->updateDirtyRect();
        else
            addToDataSource(line);
    }
    setPendingObject(nullptr);
    setToolCursor();
}

void RKLineCreator::keyDown(const RKEvent &event)
{
    if (event.keyCode() == kEscapeKeyCode && pendingObject())
        cleanUpDanglingObject();
    RKBaseCreator::keyDown(event);
}

void RKLineCreator::cleanUpDanglingObject()
{
    if (isCornered() && mPath)
        terminateLineCreation();
    RKBaseCreator::cleanUpDanglingObject();
}

void RKLineCreator::appendPathForCornerLineAtPoint(QPointF point, const RKEvent &event)
{
    if (toolLineType() != mLineType) {
        giveUpForChangedKind();
        return;
    }
    if (mPath)
        moveClickedPathRubberBand(*mPath, point, mLineType == kRoundCorneredLineType,
                                  event.hasModifier(kShiftKeyMask), canonicalPathSetter());
}

void RKLineCreator::endPathCreation()
{
    terminateLineCreation();
    if (const auto line = pendingObject(); line && RKCornerPath::isValidPath(line->bezierPath()))
        addToDataSource(line);
    setToolCursor();
    setPendingObject(nullptr);
}

void RKLineCreator::terminateLineCreation()
{
    finishClickedPath(mPath, canonicalPathSetter());
}

RKBaseCreator::CanonicalPathSetter RKLineCreator::canonicalPathSetter() const
{
    return [line = std::dynamic_pointer_cast<RKCorneredLine>(pendingObject())](
               const std::optional<platform::BezierPath> &path) {
        if (line)
            line->setAsCanonicalPath(path);
    };
}

void ravikRegisterRKLineCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKLineCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKLineCreator>());
}
