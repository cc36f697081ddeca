/*
 * Tracks one mouse gesture in view coordinates and brackets it for the undo manager. The press
 * sets the down and drag points and marks the gesture's start, each drag measures its step from
 * the point the previous event left, and the release ends the gesture. The smart-guide code shares
 * two fields, the line flag and the tick count: creating guides sets them, the hold check counts
 * them down, and a press, a release or Escape can clear them. Without a data source, points stay
 * in window coordinates and the undo and guide steps are skipped.
 */
#include "Engine/RKBaseEventHandler.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKGuideLines.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Engine/RKUndoManager.h"

#include <cmath>

RKBaseEventHandler::RKBaseEventHandler(RKObjectCreatorDataSource *dataSource) : mDataSource(dataSource)
{
}

RKBaseEventHandler::~RKBaseEventHandler() = default;

QPointF RKBaseEventHandler::roundedPoint(QPointF point)
{
    // For example (10.4, 20.4) becomes (10, 21). Rounding a point twice changes nothing, so the
    // setters may round again what locationInView already rounded.
    return {std::floor(point.x()), std::ceil(point.y())};
}

bool RKBaseEventHandler::arrowKeyOffset(const RKEvent &event, bool flipped, QPointF &offset)
{
    const double step = event.hasModifier(kShiftKeyMask) ? 10 : 1;
    // Down is the negative of this, so Shift with the down arrow gives (0, -10), or (0, 10) in a
    // flipped view.
    const double up = flipped ? -step : step;
    switch (event.keyCode()) {
    case kLeftArrowKeyCode:
        offset = {-step, 0};
        return true;
    case kRightArrowKeyCode:
        offset = {step, 0};
        return true;
    case kDownArrowKeyCode:
        offset = {0, -up};
        return true;
    case kUpArrowKeyCode:
        offset = {0, up};
        return true;
    default:
        // The offset is left untouched here, so a caller must look at the result before using it.
        return false;
    }
}

QPointF RKBaseEventHandler::locationInView(const RKEvent &event) const
{
    const QPointF point = mDataSource ? mDataSource->convertPointFromWindow(event.locationInWindow())
                                      : event.locationInWindow();
    return roundedPoint(point);
}

RKEventManager *RKBaseEventHandler::getEventManager() const
{
    if (mEventManager)
        return mEventManager;
    return mDataSource ? mDataSource->getEventManager() : nullptr;
}

bool RKBaseEventHandler::popFromOwningStack()
{
    RKEventManager *stack = owningStack();
    return stack && stack->popEventHandlerIfCurrent(this);
}

void RKBaseEventHandler::mouseDown(const RKEvent &event)
{
    mMouseDownPoint = locationInView(event);
    // Starting the drag point at the press makes the first drag step count from there and not from
    // the last gesture's end.
    updateMouseDragPoint(mMouseDownPoint);
    if (const auto undo = mDataSource ? mDataSource->getActiveUndoManager() : nullptr)
        undo->markGestureStart();
}

void RKBaseEventHandler::mouseDragged(const RKEvent &event)
{
    const QPointF point = locationInView(event);
    // Taken before the drag point is overwritten; the other way round it would be zero. A press at
    // x 10 and drags to 13 and 15 give steps of 3 and 2, and a total offset of 5.
    mDragOffset = point - mMouseDragPoint;
    mMouseDragPoint = point;
    mMouseDowntoDragOffset = point - mMouseDownPoint;
}

void RKBaseEventHandler::mouseUp(const RKEvent &event)
{
    mMouseUpPoint = locationInView(event);
    if (const auto undo = mDataSource ? mDataSource->getActiveUndoManager() : nullptr)
        undo->endGesture();
    resetGuidelinesAndRefreshBounds();
}

void RKBaseEventHandler::mouseMoved(const RKEvent &event)
{
    mMouseMovedPoint = locationInView(event);
}

void RKBaseEventHandler::keyDown(const RKEvent &event)
{
    if (event.keyCode() != kEscapeKeyCode)
        return;
    // Only what the gesture in progress recorded is taken back; a finished edit before it stays.
    if (const auto undo = mDataSource ? mDataSource->getActiveUndoManager() : nullptr)
        undo->cancelGesture();
    resetGuidelinesAndRefreshBounds();
}

void RKBaseEventHandler::cleanUpDanglingObject()
{
    resetGuidelinesAndRefreshBounds();
}

void RKBaseEventHandler::changeObjects(const RKAnnotationList &objects, bool selectionState)
{
    for (const auto &object : objects) {
        if (object)
            object->setSelectionState(selectionState);
    }
}

void RKBaseEventHandler::setMouseDownPoint(QPointF point)
{
    mMouseDownPoint = roundedPoint(point);
}

void RKBaseEventHandler::setMouseDragPoint(QPointF point)
{
    mMouseDragPoint = roundedPoint(point);
}

void RKBaseEventHandler::updateMouseDragPoint(QPointF point)
{
    mMouseDragPoint = roundedPoint(point);
    mIsLineCreated = false;
    mTickCount = 0;
}

void RKBaseEventHandler::moveMousedownBy(QPointF offset)
{
    mMouseDownPoint = roundedPoint(mMouseDownPoint + offset);
}

// When this is true, both the data source and the shared guides exist, and the callers use them
// without checking again.
bool RKBaseEventHandler::guidesWanted() const
{
    return mDataSource && mDataSource->guideLinesNeeded() && RKGuideLines::shared();
}

// A count of 5 holds four steps, as it falls to 4, 3, 2 and 1, and lets the fifth through. The
// threshold is compared with the step mouseDragged stored last, so mouseDragged has to run first.
bool RKBaseEventHandler::guidelineHoldAllowsStep(double threshold)
{
    if (!mIsLineCreated && mTickCount == 0)
        return true;
    if (mTickCount > 0)
        --mTickCount;
    if (mTickCount == 0)
        return true;
    // Either direction breaks the hold: a fast move away from the guide in any direction is meant.
    if (std::abs(mDragOffset.x()) > threshold || std::abs(mDragOffset.y()) > threshold) {
        mTickCount = 0;
        return true;
    }
    return false;
}

void RKBaseEventHandler::resetGuidelinesAndRefreshBounds()
{
    if (!guidesWanted())
        return;
    RKGuideLines *guides = RKGuideLines::shared();
    guides->cleanAllLines();
    // The bounds must be read before they are reset, or the area the old lines covered would not
    // be repainted.
    if (!guides->refreshBounds().isEmpty())
        mDataSource->setNeedsDisplayInRect(guides->refreshBounds());
    guides->resetRefreshBounds();
    mIsLineCreated = false;
    mTickCount = 0;
}

void RKBaseEventHandler::createGuidelinesForSelectedObjects(const RKAnnotationList &selectedObjects,
                                                            int handlerType)
{
    if (!guidesWanted())
        return;
    RKGuideLines *guides = RKGuideLines::shared();
    // Repaints where the old guides were; the same call further down covers the new ones.
    if (!guides->refreshBounds().isEmpty())
        mDataSource->setNeedsDisplayInRect(guides->refreshBounds());
    RKAnnotationList candidates;
    for (const auto &annotation : mDataSource->getAnnotations()) {
        // The selected objects are left out so that they are not aligned to themselves.
        if (!selectedObjects.contains(annotation))
            candidates.append(annotation);
    }
    const bool created = guides->createGuidelinesForType(handlerType, candidates, selectedObjects);
    // A hold that is still running is not restarted, so a guide found again on each step cannot
    // keep the object stuck.
    if (created && mTickCount == 0)
        mTickCount = 5;
    mIsLineCreated = created;
    if (!guides->refreshBounds().isEmpty())
        mDataSource->setNeedsDisplayInRect(guides->refreshBounds());
    guides->isFirstResizeDrag(false);
}

void RKBaseEventHandler::applyBoundaryConstraintForObject(const std::shared_ptr<RKDrawableObject> &annotation)
{
    if (!annotation || !mDataSource)
        return;
    const QVariant boundary = mDataSource->annotationConstraints().value(kAnnotationBoundaryConstraint);
    // No boundary: nothing to keep the annotation inside.
    if (!boundary.isValid() || !boundary.canConvert<QRectF>())
        return;
    const QRectF limit = boundary.toRectF();
    const QRectF bounds = annotation->transformedPath().bounds();
    const QPointF location = annotation->location();
    // Gives the centre for one axis, within 0 to the limit's extent. With an extent of 40 and a
    // limit of 200, a start of -5 gives 20, a start of 180 gives 180, and a start of 100 keeps the
    // current value.
    auto clamp = [](double start, double extent, double limitExtent, double current) {
        if (start < 0)
            return extent / 2.0;
        if (start + extent > limitExtent)
            return limitExtent - extent / 2.0;
        return current;
    };
    const QPointF target(clamp(bounds.x(), bounds.width(), limit.width(), location.x()),
                         clamp(bounds.y(), bounds.height(), limit.height(), location.y()));
    annotation->moveToLocation(target);
}
