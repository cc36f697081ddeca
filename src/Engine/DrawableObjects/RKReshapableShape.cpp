#include "Engine/DrawableObjects/RKReshapableShape.h"

#include "Engine/DrawableObjects/RKAnnotationRegistry.h"

#include <cmath>

QString RKReshapableShape::className() const
{
    return QStringLiteral("RKReshapableShape");
}

bool RKReshapableShape::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKReshapableShape") || RKShapeText::isKindOfClass(className);
}

void RKReshapableShape::setShapeProvider(ShapeProvider provider)
{
    mShapeProvider = std::move(provider);
    reshapePath();
}

void RKReshapableShape::reshapePath()
{
    const QSizeF size = this->size();
    if (!mShapeProvider || size.width() == 0.0 || size.height() == 0.0)
        return;
    const QPointF centre = location();
    const double width = std::fabs(size.width()), height = std::fabs(size.height());
    const QRectF rect(centre.x() - width / 2, centre.y() - height / 2, width, height);
    platform::BezierPath outline = mShapeProvider(rect);
    if (outline.isEmpty())
        return;
    QTransform toUnit;
    toUnit.scale(1.0 / size.width(), 1.0 / size.height());
    toUnit.translate(-centre.x(), -centre.y());
    outline.transformUsingAffineTransform(toUnit);
    setPath(outline);
}

void ravikRegisterRKReshapableShape()
{
    RKAnnotationKind kind{QStringLiteral("RKReshapableShape"),
                          RKAnnotationRegistry::factoryOf<RKReshapableShape>()};
    kind.capabilities.resizesInItsFrame = true;
    RKAnnotationRegistry::registerKind(std::move(kind));
}
