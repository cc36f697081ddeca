#include "Helper/RKSelectionRecordingBehavior.h"

#include "Helper/RKHelperKeys.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKShapeObjectCreator.h"
#include "Engine/RKCursorController.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Engine/RKSpaceDragger.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QWidget>
#include <cmath>

namespace {

constexpr uint16_t kMKeyCode = 46;
constexpr uint16_t kKeypadEnterKeyCode = 76;

std::shared_ptr<RKEventHandler> currentHandlerOf(const RKObjectCreatorDataSource *source)
{
    RKEventManager *stack = source ? source->getEventManager() : nullptr;
    return stack ? stack->currentEventHandler() : nullptr;
}

} // namespace

RKSelectionRecordingBehavior::RKSelectionRecordingBehavior(RKObjectCreatorDataSource *dataSource)
    : RKCaptureEventBehavior(dataSource)
{
}

bool RKSelectionRecordingBehavior::isCreatingFirstArea() const
{
    return dataSource() && dataSource()->objectContainer().isEmpty() &&
           dynamic_cast<RKShapeObjectCreator *>(currentHandlerOf(dataSource()).get());
}

void RKSelectionRecordingBehavior::followPointer(QPointF point)
{
    if (isCreatingFirstArea())
        mCurrentMousePoint = point;
    mMagnifyingMousePoint = point;
}

void RKSelectionRecordingBehavior::beginEventHandler()
{
    const auto &server = mUtility.windowServer();
    const QPointF pointer =
        server ? RKMultipleScreenCaptureUtility::flipTransform().map(server->pointerLocation()) : QPointF();
    mCurrentMousePoint = pointer;
    mMagnifyingMousePoint = pointer;
}

void RKSelectionRecordingBehavior::mouseDown(const RKEvent &event)
{
    const auto &server = mUtility.windowServer();
    const QPointF pointer = server ? server->pointerLocation() : QPointF();
    mDisplayRect = mUtility.getDisplayBounds(mUtility.getDisplayIDAtPoint(pointer));
    RKCaptureEventBehavior::mouseDown(event);
}

void RKSelectionRecordingBehavior::mouseMoved(const RKEvent &event)
{
    if (isPaused())
        return;
    followPointer(event.locationInWindow());
    RKCaptureEventBehavior::mouseMoved(event);
    if (!isValidPoint(event.locationInWindow()))
        cleanUpDanglingObject();
}

void RKSelectionRecordingBehavior::mouseDragged(const RKEvent &event)
{
    followPointer(event.locationInWindow());
    RKCaptureEventBehavior::mouseDragged(event);
    if (isPaused())
        return;
    // The space bar moves the area being drawn: the crosshair stays the pointer.
    if (dynamic_cast<RKSpaceDragger *>(currentHandlerOf(dataSource()).get()))
        if (RKCursorController *cursors = dataSource()->cursorManager())
            cursors->switchToCrosshairCursor();
}

void RKSelectionRecordingBehavior::keyDown(const RKEvent &event)
{
    switch (event.keyCode()) {
    case kReturnKeyCode:
    case kKeypadEnterKeyCode:
        cleanUpDanglingObject();
        return;
    case kMKeyCode:
        if (isMagnifierSupportEnabled())
            disableMagnifierSupport();
        else
            enableMagnifierSupport();
        if (QWidget *view = dataSource() ? dataSource()->getView() : nullptr)
            view->update();
        return;
    default:
        return;
    }
}

void RKSelectionRecordingBehavior::cleanUpDanglingObject()
{
    RKCaptureEventBehavior::cleanup();
}

bool RKSelectionRecordingBehavior::isValidPoint(QPointF point) const
{
    RKObjectCreatorDataSource *source = dataSource();
    if (!source)
        return true;
    const QVariantMap constraints = source->annotationConstraints();
    if (constraints.isEmpty() || (!source->pendingObject() && source->objectContainer().isEmpty()))
        return true;
    return constraints.value(kAnnotationBoundaryConstraint).toRectF().contains(point);
}

bool RKSelectionRecordingBehavior::isMagnifierSupportEnabled()
{
    return platform::UserDefaults::standardUserDefaults().boolForKey(kMagnifierEnabledState);
}

void RKSelectionRecordingBehavior::enableMagnifierSupport()
{
    platform::UserDefaults::standardUserDefaults().setObject(true, kMagnifierEnabledState);
}

void RKSelectionRecordingBehavior::disableMagnifierSupport()
{
    platform::UserDefaults::standardUserDefaults().setObject(false, kMagnifierEnabledState);
}

platform::BezierPath RKSelectionRecordingBehavior::horizontalPath(const QRectF &frame, QPointF point)
{
    const double y = std::ceil(point.y()) - 1.0;
    platform::BezierPath path;
    path.setLineWidth(1.0);
    path.moveToPoint(QPointF(frame.left(), y));
    path.lineToPoint(QPointF(frame.right(), y));
    return path;
}

platform::BezierPath RKSelectionRecordingBehavior::verticalPath(const QRectF &frame, QPointF point)
{
    const double x = std::ceil(point.x());
    platform::BezierPath path;
    path.setLineWidth(1.0);
    path.moveToPoint(QPointF(x, frame.top()));
    path.lineToPoint(QPointF(x, frame.bottom()));
    return path;
}

void RKSelectionRecordingBehavior::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    if (!isCreatingFirstArea())
        return;
    const QRectF frame = mUtility.unionDisplayRect();
    context.saveGraphicsState();
    context.setShouldAntialias(false);
    context.setStrokeColor(platform::Color::whiteColor());
    context.strokePath(horizontalPath(frame, mCurrentMousePoint));
    context.strokePath(verticalPath(frame, mCurrentMousePoint));
    context.setShouldAntialias(true);
    context.restoreGraphicsState();
}
