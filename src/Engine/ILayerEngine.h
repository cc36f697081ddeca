#pragma once

#include <memory>

class RKDrawableObject;
class RKEvent;

// What a layer engine tells and asks its owner; every answer has a neutral default.
class ILayerEngine {
public:
    virtual ~ILayerEngine() = default;

    // Modification types: 0 about to add, 1 appended, 2 removed, 3 selection set (object or none),
    // 4 about to be deselected by removeAllSelections, 5 added to the selection.
    virtual void objectDidModify(const std::shared_ptr<RKDrawableObject> &, int) {}
    virtual double zoomFactor() const { return 1.0; }
    virtual bool acceptDragInitiation(const RKEvent &) { return true; }
};

enum RKLayerModification : int {
    kLayerObjectWillBeAdded = 0,
    kLayerObjectAdded = 1,
    kLayerObjectRemoved = 2,
    kLayerSelectionSet = 3,
    kLayerObjectWillBeDeselected = 4,
    kLayerObjectAddedToSelection = 5,
};
