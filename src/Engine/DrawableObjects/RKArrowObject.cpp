#include "Engine/DrawableObjects/RKArrowObject.h"

#include "Engine/DrawableObjects/RKAnnotationRegistry.h"

#ifdef RAVIK_PREVIEW_BUILD

#include "Engine/Tools/GeometryFunctions.h"
#include "Platform/Graphics/GraphicsContext.h"

RKArrowObject::RKArrowObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKCommonStyles(std::move(layer), std::move(selectionLayer))
{
    mPath.appendBezierPathWithRect(QRectF(100, 100, 300, 300));
    mStyle.setHostObject(this);
}

QString RKArrowObject::className() const
{
    return QStringLiteral("RKArrowObject");
}

bool RKArrowObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKArrowObject") || RKCommonStyles::isKindOfClass(className);
}

QRectF RKArrowObject::bounds() const
{
    platform::BezierPath path = mPath;
    return addExtraShadowSpaceOccupiedForBounds(
        UnionOfTwoRects(mPath.bounds(), mStyle.addExtraSpaceOccupiedForPath(path)));
}

void RKArrowObject::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    context.saveGraphicsState();
    drawShadowToPath(context);
    mStyle.drawPath(mPath, context);
    context.restoreGraphicsState();
}

#endif

// Registered in the preview generator only; the application never makes one.
void ravikRegisterRKArrowObject()
{
#ifdef RAVIK_PREVIEW_BUILD
    RKAnnotationRegistry::registerKind(
        RKAnnotationKind{QStringLiteral("RKArrowObject"), RKAnnotationRegistry::factoryOf<RKArrowObject>()});
#endif
}
