#include "Engine/DrawableObjects/RKHighlightObjectCreator.h"

#include "Engine/DrawableObjects/RKHighlightObject.h"

std::shared_ptr<RKShapeObject> RKHighlightObjectCreator::shapeClass() const
{
    return std::make_shared<RKHighlightObject>(nullptr, nullptr);
}
