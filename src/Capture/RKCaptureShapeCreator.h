#pragma once

#include "Engine/DrawableObjects/RKShapeObjectCreator.h"

// Draws new capture areas: the shape tool's gestures, making capture shapes.
class RKCaptureShapeCreator : public RKShapeObjectCreator {
public:
    using RKShapeObjectCreator::RKShapeObjectCreator;

    QString className() const override { return QStringLiteral("RKCaptureShapeCreator"); }

protected:
    std::shared_ptr<RKShapeObject> shapeClass() const override;
};
