#pragma once

#include "UI/Properties/RKBindable.h"

#include <QRectF>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class RKBaseLayer;

// The base of every annotation drawn on an image document. It draws on one layer and shows its knobs
// on a second one, the selection layer, which it invalidates only while selected.
class RKDrawableObject : public RKBindable {
public:
    RKDrawableObject();
    RKDrawableObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKDrawableObject() override;

    // The class's own name; a few checks compare it exactly, so subclasses do not match them.
    virtual QString className() const;
    // True for this class and every class derived from the named one.
    virtual bool isKindOfClass(const QString &className) const;

    void setLayer(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    std::shared_ptr<RKBaseLayer> layer() const { return mLayer; }

    // The area the object covers in document coordinates; the null rectangle in the base.
    virtual QRectF bounds() const;

    virtual void setSelectionState(bool selected);
    virtual bool selectionState() const { return mIsSelected; }
    // 0 resize knobs, 1 rotation knobs, 2 corner resize knobs.
    virtual void changeSelectionKnobTo(int32_t knobBehaviour) = 0;

    // Marks the object's area for redrawing, on the selection layer too while it is selected.
    virtual void updateDirtyRect();

    // The kind of image an image annotation holds (0 the document's base image); none for
    // annotations that hold no image.
    virtual std::optional<int32_t> imageType() const { return std::nullopt; }

private:
    bool mIsSelected = false;
    std::shared_ptr<RKBaseLayer> mLayer;
    std::shared_ptr<RKBaseLayer> mSelectionLayer;
};
