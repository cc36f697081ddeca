/*
 * Gives the shape tool new capture shapes that start with no layers.
 */
#include "Capture/RKCaptureShapeCreator.h"

#include "Capture/RKCaptureShapeObject.h"

std::shared_ptr<RKShapeObject> RKCaptureShapeCreator::shapeClass() const
{
    return std::make_shared<RKCaptureShapeObject>(nullptr, nullptr);
}
