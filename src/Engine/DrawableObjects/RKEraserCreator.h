#pragma once

#include "Engine/DrawableObjects/RKBaseCreator.h"

class RKImageObject;

// The eraser tool: strokes with round ends rub the document's base picture away. The stroke is kept by
// the picture's image object, which registers the finished stroke as one undo step of its own.
class RKEraserCreator : public RKBaseCreator {
public:
    explicit RKEraserCreator(RKObjectCreatorDataSource *dataSource);
    ~RKEraserCreator() override;

    QString className() const override { return QStringLiteral("RKEraserCreator"); }

    void mouseDown(const RKEvent &event) override;
    void mouseDragged(const RKEvent &event) override;
    void mouseUp(const RKEvent &event) override;
    void keyDown(const RKEvent &event) override;
    void cleanUpDanglingObject() override;
    std::optional<QCursor> cursor() const override;

private:
    // The image object the stroke in progress goes to; none between strokes.
    std::shared_ptr<RKImageObject> mImageObject;
};
