#include "Engine/DrawableObjects/RKShapeKinds.h"

#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKReshapableShape.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/Tools/Geometry.h"
#include "Engine/Tools/NSBezierPath_Clipping.h"

#include <algorithm>
#include <array>
#include <functional>

namespace {

struct ShapeKind {
    int32_t type;
    QString className;
    // The fixed outline in a rectangle; empty for outlines that come from elsewhere.
    std::function<platform::BezierPath(const QRectF &)> outline;
    // Set-up a kind needs beyond its outline.
    std::function<void(RKShapeObject &)> configure;
    QString cursorName;
    RKCreationStyle creation;
    // Outlines the user draws, and the capsule that is rebuilt at every size, start from nothing.
    bool startsEmpty;
    // The shape tool makes the table's class (not a plain shape with the outline).
    bool keepsClass;
    // The kind a stored shape of this kind is made as; none for kinds that are never restored.
    std::optional<int32_t> restoredAs;
};

const std::array<ShapeKind, 8> &kinds()
{
    static const std::array<ShapeKind, 8> table{{
        {kShapeRectangle,
         QStringLiteral("RKShapeText"),
         &platform::BezierPath::bezierPathWithRect,
         {},
         QStringLiteral("S6"),
         RKCreationStyle::DragOut,
         false,
         false,
         kShapeRectangle},
        {kShapeRoundedRectangle,
         QStringLiteral("RKShapeText"),
         [](const QRectF &rect) { return NSBezierPath_Clipping::bezierPathWithRoundedRect(rect, 0.1); },
         {},
         QStringLiteral("S1"),
         RKCreationStyle::DragOut,
         false,
         false,
         std::nullopt},
        {kShapeEllipse,
         QStringLiteral("RKShapeText"),
         &platform::BezierPath::bezierPathWithOvalInRect,
         {},
         QStringLiteral("S2"),
         RKCreationStyle::DragOut,
         false,
         false,
         kShapeEllipse},
        // A stored polygon brings its own outline: it is made as the parallelogram and then reshaped.
        {kShapePolygon,
         QStringLiteral("RKShapeText"),
         {},
         {},
         QStringLiteral("S3"),
         RKCreationStyle::ClickVertices,
         true,
         false,
         kShapeParallelogram},
        {kShapeDiamond,
         QStringLiteral("RKShapeText"),
         &Geometry::bezierPathWithDiamondInRect,
         {},
         QStringLiteral("S4"),
         RKCreationStyle::DragOut,
         false,
         false,
         std::nullopt},
        {kShapeFreehand,
         QStringLiteral("RKShapeText"),
         {},
         {},
         QStringLiteral("S5"),
         RKCreationStyle::Freehand,
         true,
         false,
         kShapeFreehand},
        {kShapeCapsule,
         QStringLiteral("RKReshapableShape"),
         {},
         [](RKShapeObject &shape) {
             if (auto *capsule = dynamic_cast<RKReshapableShape *>(&shape))
                 capsule->setShapeProvider(&Geometry::bezierPathWithRoundedRectInRect);
         },
         QStringLiteral("S8"),
         RKCreationStyle::DragOut,
         true,
         true,
         std::nullopt},
        {kShapeParallelogram,
         QStringLiteral("RKShapeText"),
         &Geometry::bezierPathWithParallelogramInRect,
         {},
         QStringLiteral("S7"),
         RKCreationStyle::DragOut,
         false,
         false,
         kShapeParallelogram},
    }};
    return table;
}

const ShapeKind *kindOf(int32_t shapeType)
{
    const auto &table = kinds();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [shapeType](const ShapeKind &kind) { return kind.type == shapeType; });
    return found == table.end() ? nullptr : &*found;
}

} // namespace

namespace RKShapeKinds {

std::shared_ptr<RKShapeObject> shapeOfType(int32_t shapeType, std::shared_ptr<RKBaseLayer> layer,
                                           std::shared_ptr<RKBaseLayer> selectionLayer)
{
    const ShapeKind *kind = kindOf(shapeType);
    if (!kind)
        return nullptr;
    auto shape = std::dynamic_pointer_cast<RKShapeObject>(
        RKAnnotationRegistry::createObject(kind->className, std::move(layer), std::move(selectionLayer)));
    if (!shape)
        return nullptr;
    const QRectF unit = RKDrawableObject::unitRectAtOrigin();
    if (kind->outline)
        shape->appendOutline(kind->outline(unit));
    if (kind->configure)
        kind->configure(*shape);
    shape->initializeShapeWithRect(unit);
    shape->setShapeType(shapeType);
    return shape;
}

QString classNameForShapeType(int32_t shapeType)
{
    const ShapeKind *kind = kindOf(shapeType);
    return kind ? kind->className : QString();
}

std::optional<platform::BezierPath> outlineForShapeType(int32_t shapeType, const QRectF &rect)
{
    const ShapeKind *kind = kindOf(shapeType);
    if (!kind || !kind->outline)
        return std::nullopt;
    return kind->outline(rect);
}

QString cursorNameForShapeType(int32_t shapeType)
{
    const ShapeKind *kind = kindOf(shapeType);
    // An unknown kind shows the rectangle's cursor, as the tool's first kind.
    return kind ? kind->cursorName : QStringLiteral("S6");
}

RKCreationStyle creationForShapeType(int32_t shapeType)
{
    const ShapeKind *kind = kindOf(shapeType);
    return kind ? kind->creation : RKCreationStyle::None;
}

bool startsEmpty(int32_t shapeType)
{
    const ShapeKind *kind = kindOf(shapeType);
    return kind && kind->startsEmpty;
}

bool toolKeepsClass(int32_t shapeType)
{
    const ShapeKind *kind = kindOf(shapeType);
    return kind && kind->keepsClass;
}

std::optional<int32_t> restoredKindOf(int32_t shapeType)
{
    const ShapeKind *kind = kindOf(shapeType);
    return kind ? kind->restoredAs : std::nullopt;
}

} // namespace RKShapeKinds
