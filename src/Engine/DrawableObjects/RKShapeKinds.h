#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

class RKBaseLayer;
class RKShapeObject;

// The table of shape kinds: which class makes each kind and which outline it starts with. Creators and
// capture areas make shapes by kind through it.
namespace RKShapeKinds {

// A shape of the kind, made by the class the table names, with its outline in the unit square centred
// on the origin and unit size; null for an unknown kind.
std::shared_ptr<RKShapeObject> shapeOfType(int32_t shapeType, std::shared_ptr<RKBaseLayer> layer,
                                           std::shared_ptr<RKBaseLayer> selectionLayer);
// The class name of the kind's objects; empty for an unknown kind.
QString classNameForShapeType(int32_t shapeType);
// The kind's fixed outline in the rectangle; none for outlines the user draws (polygon, freehand) or
// that are rebuilt at every size change (capsule).
std::optional<platform::BezierPath> outlineForShapeType(int32_t shapeType, const QRectF &rect);

} // namespace RKShapeKinds
