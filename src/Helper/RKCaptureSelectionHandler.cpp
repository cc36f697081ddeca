/*
 * Tells whether the pointer is over a capture area by hit-testing the data source's objects at the
 * event's point.
 */
#include "Helper/RKCaptureSelectionHandler.h"

#include "Capture/RKCaptureShapeObject.h"
#include "Engine/RKEvent.h"
#include "Engine/RKObjectCreatorDataSource.h"

bool RKCaptureSelectionHandler::doesHandleMouseMovedEvent(const RKEvent &event) const
{
    const RKObjectCreatorDataSource *source = dataSource();
    if (!source)
        return false;
    const QPointF point = source->convertPointFromWindow(event.locationInWindow());
    for (const auto &object : source->objectContainer()) {
        const auto shape = std::dynamic_pointer_cast<RKCaptureShapeObject>(object);
        // Only a shape known to be a window is passed over; an object of another type fails the
        // cast and is hit-tested.
        if (shape && shape->isWindowObject())
            continue;
        if (object->hitTest(point) != 0)
            return true;
    }
    return false;
}
