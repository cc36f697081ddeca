/*
 * Limits a drag to the boundary in the data source's constraints: when the drag line crosses the
 * edge, mIsOutside is set and the pointer is moved to the crossing. With no constraints, drags get
 * only the base handling.
 */
#include "Helper/RKConstraintEventHandler.h"

#include "Capture/RKMultipleScreenCaptureUtility.h"
#include "Engine/RKEvent.h"
#include "Engine/RKObjectCreatorDataSource.h"
#include "Global Declarations/RKUtilities.h"
#include "Platform/WindowServer/WindowServer.h"

RKConstraintEventHandler::RKConstraintEventHandler(RKObjectCreatorDataSource *dataSource)
    : RKBaseEventHandler(dataSource)
{
    mPointerMover = [](QPointF screenPoint) {
        if (const auto server = platform::WindowServer::shared())
            server->warpPointer(RKMultipleScreenCaptureUtility::flipTransform().map(screenPoint));
    };
}

// A null data source gives false here, which lets the callers use dataSource() unchecked
// afterwards.
bool RKConstraintEventHandler::isConstrained() const
{
    const RKObjectCreatorDataSource *source = dataSource();
    return source && !source->annotationConstraints().isEmpty() &&
           (source->pendingObject() || !source->objectContainer().isEmpty());
}

void RKConstraintEventHandler::mouseDown(const RKEvent &event)
{
    // Once a drag has set the flag, it holds until the next press, even if the pointer comes back
    // inside.
    mIsOutside = false;
    RKBaseEventHandler::mouseDown(event);
}

void RKConstraintEventHandler::mouseDragged(const RKEvent &event)
{
    RKBaseEventHandler::mouseDragged(event);
    if (!isConstrained())
        return;
    const QRectF allowed =
        dataSource()->annotationConstraints().value(kAnnotationBoundaryConstraint).toRectF();
    const QPointF crossing = PointIntersection(mouseDownPoint(), mouseDragPoint(), allowed);
    // A crossing at (0, 0) or exactly at either end of the drag line counts as none.
    if (equalPoints(crossing, QPointF()) || equalPoints(crossing, mouseDownPoint()) ||
        equalPoints(crossing, mouseDragPoint()))
        return;
    mIsOutside = true;
    if (mPointerMover)
        mPointerMover(crossing);
}

bool RKConstraintEventHandler::isValidEvent(const RKEvent &event) const
{
    if (!isConstrained())
        return true;
    const QRectF allowed =
        dataSource()->annotationConstraints().value(kAnnotationBoundaryConstraint).toRectF();
    // The shift by one moves both edges: a range of 0 to 1920 accepts 1 to 1921, ends included.
    return allowed.translated(1, 1).contains(event.locationInWindow());
}
