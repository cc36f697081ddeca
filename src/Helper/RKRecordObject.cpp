/*
 * Sets up the shape for a recording area by layering its own settings over those of the capture
 * shape, and supplies the creator that makes such shapes.
 */
#include "Helper/RKRecordObject.h"

#include "Engine/DrawableObjects/RKAnnotationKeys.h"

RKRecordObject::RKRecordObject()
{
    // The bases' constructors set up only their own styles.
    RKRecordObject::initializeStyles();
}

RKRecordObject::RKRecordObject(std::shared_ptr<RKBaseLayer> layer,
                               std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKCaptureShapeObject(std::move(layer), std::move(selectionLayer))
{
    RKRecordObject::initializeStyles();
}

bool RKRecordObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKRecordObject") || RKCaptureShapeObject::isKindOfClass(className);
}

void RKRecordObject::initializeStyles()
{
    // The base's styles come first; in the other order they could overwrite the three settings
    // below.
    RKCaptureShapeObject::initializeStyles();
    setDrawKnobOutside(false);
    setIsClosed(true);
    setRotatebleWithKnobs(kNotRotatable);
}

std::shared_ptr<RKShapeObject> RKRecordShapeCreator::shapeClass() const
{
    return std::make_shared<RKRecordObject>(nullptr, nullptr);
}
