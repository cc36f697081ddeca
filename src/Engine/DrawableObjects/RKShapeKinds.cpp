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
};

const std::array<ShapeKind, 8> &kinds()
{
    static const std::array<ShapeKind, 8> table{{
        {kShapeRectangle, QStringLiteral("RKShapeText"), &platform::BezierPath::bezierPathWithRect, {}},
        {kShapeRoundedRectangle,
         QStringLiteral("RKShapeText"),
         [](const QRectF &rect) { return NSBezierPath_Clipping::bezierPathWithRoundedRect(rect, 0.1); },
         {}},
        {kShapeEllipse, QStringLiteral("RKShapeText"), &platform::BezierPath::bezierPathWithOvalInRect, {}},
        {kShapePolygon, QStringLiteral("RKShapeText"), {}, {}},
        {kShapeDiamond, QStringLiteral("RKShapeText"), &Geometry::bezierPathWithDiamondInRect, {}},
        {kShapeFreehand, QStringLiteral("RKShapeText"), {}, {}},
        {kShapeCapsule,
         QStringLiteral("RKReshapableShape"),
         {},
         [](RKShapeObject &shape) {
             if (auto *capsule = dynamic_cast<RKReshapableShape *>(&shape))
                 capsule->setShapeProvider(&Geometry::bezierPathWithRoundedRectInRect);
         }},
        {kShapeParallelogram,
         QStringLiteral("RKShapeText"),
         &Geometry::bezierPathWithParallelogramInRect,
         {}},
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

} // namespace RKShapeKinds
