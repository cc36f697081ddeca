#pragma once

#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Platform/Graphics/BezierPath.h"

#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

class RKBaseLayer;
class RKShapeObject;

// The table of shape kinds: which class makes each kind, which outline it starts with, its tool cursor
// and how the tool creates it. Creators and capture areas make shapes by kind through it; a new kind is
// one row of the table.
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
// The image name of the shape tool's cursor for the kind.
QString cursorNameForShapeType(int32_t shapeType);
RKCreationStyle creationForShapeType(int32_t shapeType);
// Whether a new shape of the kind starts from no size (its outline is drawn or rebuilt at every size).
bool startsEmpty(int32_t shapeType);
// Whether the shape tool makes the table's class for the kind rather than a plain shape.
bool toolKeepsClass(int32_t shapeType);
// The kind a stored shape of this kind is made as; none for kinds that are never restored.
std::optional<int32_t> restoredKindOf(int32_t shapeType);

} // namespace RKShapeKinds
