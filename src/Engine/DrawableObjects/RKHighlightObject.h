#pragma once

#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKShapeObject.h"

// An area of the crop and spotlight tools: a shape on their own layer engine, whose outline cuts the
// covering of the whole picture. The panels bind only its shape kind and shadow.
class RKHighlightObject : public RKShapeObject {
public:
    RKHighlightObject() = default;
    RKHighlightObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)
        : RKShapeObject(std::move(layer), std::move(selectionLayer))
    {
    }

    QString className() const override { return QStringLiteral("RKHighlightObject"); }
    bool isKindOfClass(const QString &className) const override
    {
        return className == QLatin1String("RKHighlightObject") || RKShapeObject::isKindOfClass(className);
    }

    QStringList bindableKeyPaths() const override;
    int64_t objectStyleTags() const override { return kStyleTagNone; }
};
