#include "Engine/DrawableObjects/RKBaseCreator.h"

#include "Engine/DrawableObjects/RKCornerPath.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEngineClassRegistry.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKGuideLines.h"
#include "Engine/RKUndoManager.h"
#include "Engine/Tools/QuartzExtension.h"
#include "Global Declarations/RKPropertiesHandler.h"

#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcCreator, "ravik.engine.creator")

RKBaseCreator::RKBaseCreator(RKObjectCreatorDataSource *dataSource) : RKBaseEventHandler(dataSource)
{
}

RKBaseCreator::~RKBaseCreator() = default;

void RKBaseCreator::setPendingObject(std::shared_ptr<RKDrawableObject> object)
{
    mPendingObject = std::move(object);
}

void RKBaseCreator::removePendingObject()
{
    if (mPendingObject)
        mPendingObject->updateDirtyRect();
    mPendingObject.reset();
}

void RKBaseCreator::drawPendingObject(platform::GraphicsContext &context)
{
    if (mPendingObject)
        mPendingObject->drawInRect(QRectF(), context);
}

void RKBaseCreator::drawSelectedState(platform::GraphicsContext &context)
{
    if (mPendingObject && mPendingObject->selectionState())
        mPendingObject->drawSelectedState(context);
}

void RKBaseCreator::cleanUpDanglingObject()
{
    resetGuidelinesAndRefreshBounds();
    removePendingObject();
}

QCursor RKBaseCreator::toolCursorNamed(const QString &imageName)
{
    return RKCursorController::cursorWithImageNamed(imageName, kCursorHotspot, Qt::CrossCursor);
}

QString RKBaseCreator::areaCursorImageNameForShapeType(int32_t shapeType)
{
    switch (shapeType) {
    case kShapeEllipse:
        return QStringLiteral("CCir");
    case kShapePolygon:
        return QStringLiteral("CPoly");
    case kShapeFreehand:
        return QStringLiteral("CCus");
    default:
        return QStringLiteral("CSqu");
    }
}

void RKBaseCreator::keyDown(const RKEvent &event)
{
    switch (event.keyCode()) {
    case kSpaceKeyCode: {
        if (!mPendingObject) {
            // A space pressed before drawing never starts a space drag until it is released.
            mSpaceNeeded = false;
            return;
        }
        if (!mSpaceNeeded || !needsSpaceDrag() || mSpaceDragger)
            return;
        auto dragger = std::dynamic_pointer_cast<RKEventHandler>(
            RKEngineClassRegistry::createEntry(QStringLiteral("RKSpaceDragger"), this));
        RKEventManager *stack = RKBaseEventHandler::getEventManager();
        if (!dragger || !stack) {
            qCDebug(lcCreator) << "no space dragger to move the object being drawn";
            return;
        }
        mSpaceDragger = dragger;
        dragger->setEventManager(stack);
        stack->pushEventHandler(dragger);
        if (auto *base = dynamic_cast<RKBaseEventHandler *>(dragger.get()))
            base->updateMouseDragPoint(mouseDragPoint());
        return;
    }
    case kEscapeKeyCode:
        setToolCursor();
        removePendingObject();
        // Whatever was being drawn is gone, so nothing may stay switched off.
        enableUndo();
        if (auto *undo = getActiveUndoManager().get())
            undo->endGesture();
        if (dataSource() && dataSource()->guideLinesNeeded())
            clearGuidelines();
        return;
    default:
        return;
    }
}

void RKBaseCreator::keyUp(const RKEvent &event)
{
    mSpaceDragger.reset();
    if (event.keyCode() == kSpaceKeyCode)
        mSpaceNeeded = true;
}

void RKBaseCreator::mouseDown(const RKEvent &event)
{
    RKBaseEventHandler::mouseDown(event);
    markFirstResizeDrag();
}

void RKBaseCreator::mouseDragged(const RKEvent &event)
{
    RKBaseEventHandler::mouseDragged(event);
    if (!mPendingObject)
        return;
    if (const auto shape = std::dynamic_pointer_cast<RKShapeObject>(mPendingObject);
        shape && shape->shapeType() == kShapeFreehand)
        return;
    const platform::BezierPath path = mPendingObject->transformedPath();
    const QRectF bounds = path.bounds();
    if (QuartzExtension::isValidPath(path) && bounds.width() > 1 && bounds.height() > 1)
        createGuidelinesForPendingObject();
}

void RKBaseCreator::mouseUp(const RKEvent &event)
{
    mSpaceDragger.reset();
    RKBaseEventHandler::mouseUp(event);
}

RKAnnotationList RKBaseCreator::getSelectedObjects() const
{
    return mPendingObject ? RKAnnotationList{mPendingObject} : RKAnnotationList{};
}

RKAnnotationList RKBaseCreator::getAnnotations() const
{
    return dataSource() ? dataSource()->getAnnotations() : RKAnnotationList{};
}

QWidget *RKBaseCreator::getView() const
{
    return dataSource() ? dataSource()->getView() : nullptr;
}

QPointF RKBaseCreator::convertPointFromWindow(QPointF point) const
{
    return dataSource() ? dataSource()->convertPointFromWindow(point) : point;
}

void RKBaseCreator::setNeedsDisplayInRect(const QRectF &rect)
{
    if (dataSource())
        dataSource()->setNeedsDisplayInRect(rect);
}

std::shared_ptr<RKUndoManager> RKBaseCreator::getActiveUndoManager() const
{
    return dataSource() ? dataSource()->getActiveUndoManager() : nullptr;
}

RKCursorController *RKBaseCreator::cursorManager() const
{
    return dataSource() ? dataSource()->cursorManager() : nullptr;
}

RKEventManager *RKBaseCreator::getEventManager() const
{
    return RKBaseEventHandler::getEventManager();
}

std::shared_ptr<RKBaseLayer> RKBaseCreator::layerForKey(const QString &key)
{
    return dataSource() ? dataSource()->layerForKey(key) : nullptr;
}

double RKBaseCreator::zoomFactor() const
{
    return dataSource() ? dataSource()->zoomFactor() : 1.0;
}

bool RKBaseCreator::guideLinesNeeded() const
{
    return dataSource() && dataSource()->guideLinesNeeded();
}

QRectF RKBaseCreator::activeCursorRectangle() const
{
    QWidget *view = getView();
    return view ? QRectF(view->visibleRegion().boundingRect()) : QRectF();
}

void RKBaseCreator::enableUndo() const
{
    if (const auto undo = getActiveUndoManager())
        undo->enableUndo();
}

void RKBaseCreator::disableUndo() const
{
    if (const auto undo = getActiveUndoManager())
        undo->disableUndo();
}

void RKBaseCreator::setToolCursor() const
{
    if (RKCursorController *cursors = cursorManager())
        cursors->setToolCursor();
}

void RKBaseCreator::switchToCrosshairCursor() const
{
    if (RKCursorController *cursors = cursorManager())
        cursors->switchToCrosshairCursor();
}

// The helper draws capture areas without guide lines: its build leaves every guide-line call out.
void RKBaseCreator::markFirstResizeDrag()
{
#ifndef RAVIK_HELPER_BUILD
    if (RKGuideLines *guides = RKGuideLines::shared())
        guides->isFirstResizeDrag(true);
#endif
}

void RKBaseCreator::createGuidelinesForPendingObject()
{
#ifndef RAVIK_HELPER_BUILD
    if (mPendingObject && guideLinesNeeded())
        createGuidelinesForSelectedObjects({mPendingObject}, 0);
#endif
}

void RKBaseCreator::clearGuidelines()
{
#ifndef RAVIK_HELPER_BUILD
    RKGuideLines *guides = RKGuideLines::shared();
    if (!guides || !guideLinesNeeded())
        return;
    guides->cleanAllLines();
    if (!guides->refreshBounds().isEmpty())
        setNeedsDisplayInRect(guides->refreshBounds());
    guides->resetRefreshBounds();
#endif
}

QVariantMap RKBaseCreator::toolProperties() const
{
    return propertiesHandler() ? propertiesHandler()->propertiesDict() : QVariantMap();
}

QVariantMap RKBaseCreator::toolShadowProperties() const
{
    return propertiesHandler() ? propertiesHandler()->shadowPropDictionary() : QVariantMap();
}

void RKBaseCreator::addToDataSource(const std::shared_ptr<RKDrawableObject> &object)
{
    if (dataSource() && object)
        dataSource()->addObject(object, actionInfo());
}

void RKBaseCreator::moveClickedPathRubberBand(platform::BezierPath &path, QPointF point, bool round,
                                              bool orthogonal, const CanonicalPathSetter &setter)
{
    if (path.isEmpty())
        return;
    if (mPendingObject)
        mPendingObject->updateDirtyRect();
    RKCornerPath::moveRubberBand(path, point, round, orthogonal);
    if (!mPendingObject)
        return;
    setter(path);
    createGuidelinesForPendingObject();
    mPendingObject->updateDirtyRect();
}

void RKBaseCreator::finishClickedPath(std::optional<platform::BezierPath> &path,
                                      const CanonicalPathSetter &setter)
{
    clearGuidelines();
    if (path) {
        const platform::BezierPath finished = RKCornerPath::finishedPath(*path);
        if (mPendingObject) {
            mPendingObject->updateDirtyRect();
            setter(RKCornerPath::isValidPath(finished) ? std::optional<platform::BezierPath>(finished)
                                                       : std::nullopt);
        }
    }
    enableUndo();
    path.reset();
}

void RKBaseCreator::giveUpForChangedKind()
{
    const QRectF drawn = mPendingObject ? mPendingObject->bounds() : QRectF();
    cleanUpDanglingObject();
    if (dataSource() && !drawn.isEmpty())
        dataSource()->setNeedsDisplayInRect(drawn);
}
