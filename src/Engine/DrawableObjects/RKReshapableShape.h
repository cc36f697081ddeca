#pragma once

#include "Engine/DrawableObjects/RKShapeText.h"

#include <functional>

// The capsule: a shape whose unit outline is rebuilt from a path provider at every size change, so its
// round ends keep their radius in document units instead of being stretched. The provider is not
// stored or copied: a read or copied capsule keeps its unit outline and scales like any shape.
class RKReshapableShape : public RKShapeText {
public:
    // The outline for a rectangle in document units; an empty path leaves the outline as it is.
    using ShapeProvider = std::function<platform::BezierPath(const QRectF &rect)>;

    using RKShapeText::RKShapeText;

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    void setShapeProvider(ShapeProvider provider);
    void reshapePath() override;

private:
    ShapeProvider mShapeProvider;
};
