#pragma once

#include "Capture/RKCaptureShapeObject.h"
#include "Engine/DrawableObjects/RKShapeObjectCreator.h"

// The rectangle a recording's area is chosen with: a closed capture shape with its close box inside the
// top-left corner and eight resize knobs, never rotated.
class RKRecordObject : public RKCaptureShapeObject {
public:
    RKRecordObject();
    RKRecordObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);

    QString className() const override { return QStringLiteral("RKRecordObject"); }
    bool isKindOfClass(const QString &className) const override;

    // Not rotatable: a point on no resize knob answers 256, past the eight knobs.
    void initializeStyles() override;
};

// Draws record areas: every shape it makes is a record object.
class RKRecordShapeCreator : public RKShapeObjectCreator {
public:
    using RKShapeObjectCreator::RKShapeObjectCreator;

    QString className() const override { return QStringLiteral("RKRecordShapeCreator"); }

protected:
    std::shared_ptr<RKShapeObject> shapeClass() const override;
};
