#include "Engine/DrawableObjects/RKDrawableObject.h"

#include "Engine/Layer/RKBaseLayer.h"

RKDrawableObject::RKDrawableObject() = default;

RKDrawableObject::RKDrawableObject(std::shared_ptr<RKBaseLayer> layer,
                                   std::shared_ptr<RKBaseLayer> selectionLayer)
    : mLayer(std::move(layer)), mSelectionLayer(std::move(selectionLayer))
{
}

RKDrawableObject::~RKDrawableObject() = default;

QString RKDrawableObject::className() const
{
    return QStringLiteral("RKDrawableObject");
}

bool RKDrawableObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKDrawableObject");
}

void RKDrawableObject::setLayer(std::shared_ptr<RKBaseLayer> layer,
                                std::shared_ptr<RKBaseLayer> selectionLayer)
{
    mLayer = std::move(layer);
    mSelectionLayer = std::move(selectionLayer);
    updateDirtyRect();
}

QRectF RKDrawableObject::bounds() const
{
    return {};
}

void RKDrawableObject::setSelectionState(bool selected)
{
    mIsSelected = selected;
    if (mSelectionLayer)
        mSelectionLayer->invalidateRect(bounds());
}

void RKDrawableObject::updateDirtyRect()
{
    const QRectF area = bounds();
    if (mLayer)
        mLayer->invalidateRect(area);
    if (mIsSelected && mSelectionLayer)
        mSelectionLayer->invalidateRect(area);
}
