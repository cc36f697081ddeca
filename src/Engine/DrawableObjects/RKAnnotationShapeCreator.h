#pragma once

#include "Engine/DrawableObjects/RKShapeObjectCreator.h"
#include "Engine/DrawableObjects/RKTextEditing.h"

#include <memory>

class RKTextEditor;

// The editor's shape tool: it makes shapes that hold a text, and once a shape has been dragged out it is
// added to the document at once and the person types its text in place (the in-place editor takes the
// events until the edit ends). Polygons and freehand shapes are made as by the plain shape tool.
class RKAnnotationShapeCreator : public RKShapeObjectCreator, public RKTextEditorDelegate {
public:
    explicit RKAnnotationShapeCreator(RKObjectCreatorDataSource *dataSource);
    ~RKAnnotationShapeCreator() override;

    QString className() const override { return QStringLiteral("RKAnnotationShapeCreator"); }

    void mouseUp(const RKEvent &event) override;

    std::shared_ptr<RKDrawableObject> targetObject() const override { return mTargetObject; }
    // The edit has ended: the shape is in the document already, the creator lets go of it.
    void removeTargetObject() override;

    std::shared_ptr<RKTextEditor> textEditor() const { return mTextEditor; }

protected:
    std::shared_ptr<RKShapeObject> shapeClass() const override;

private:
    std::shared_ptr<RKTextEditor> mTextEditor;
    std::shared_ptr<RKDrawableObject> mTargetObject;
};
