#pragma once

#include "Engine/Layer/RKLayerKeys.h"
#include "Engine/RKObjectCreatorDataSource.h"

class RKMultipleScreenCaptureUtility;

// What the capture tool answers its creators beyond an editor's data source: whether an object may join
// the chosen ones, its screen geometry, and the layer its overlay redraws.
class RKCaptureObjectDataSource : public RKObjectCreatorDataSource {
public:
    virtual bool canCreateObject(const std::shared_ptr<RKDrawableObject> &) const { return true; }
    virtual const RKMultipleScreenCaptureUtility *multipleScreenUtilityObject() const { return nullptr; }
    virtual std::shared_ptr<RKBaseLayer> viewLayer() { return layerForKey(kAnnotationLayer); }
};
