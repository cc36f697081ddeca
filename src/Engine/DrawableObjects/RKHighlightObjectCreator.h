#pragma once

#include "Engine/DrawableObjects/RKShapeObjectCreator.h"

// Draws the areas of the crop and spotlight tools with the shape tool's gestures.
class RKHighlightObjectCreator : public RKShapeObjectCreator {
public:
    using RKShapeObjectCreator::RKShapeObjectCreator;

    QString className() const override { return QStringLiteral("RKHighlightObjectCreator"); }

protected:
    std::shared_ptr<RKShapeObject> shapeClass() const override;
};
