#include "Effects/RKEdgeFilterEffect.h"

#include "Effects/RKEffectKeys.h"
#include "Engine/Tools/NSBezierPath_Clipping.h"
#include "Platform/Imaging/CIFilterUtility.h"

#include <algorithm>

namespace {

const QString kEdgeRadiusPath = QStringLiteral("edgeRadius");

platform::BezierPath triangle(QPointF a, QPointF b, QPointF c)
{
    platform::BezierPath path;
    path.moveToPoint(a);
    path.lineToPoint(b);
    path.lineToPoint(c);
    path.closePath();
    return path;
}

} // namespace

void RKEdgeFilterEffect::setProperties(const QVariantMap &properties)
{
    RKEdge::setProperties(properties);
    mRadius = properties.value(kEdgeIntensityKey).toFloat();
}

void RKEdgeFilterEffect::loadItemProperties(const QVariantMap &properties)
{
    RKEdge::loadItemProperties(properties);
    mRadius = properties.value(kEdgeIntensityKey).toFloat();
}

void RKEdgeFilterEffect::setEdgeRadius(double radius)
{
    change(mRadius, double(float(radius)), &RKEdgeFilterEffect::setEdgeRadius, kEdgeRadiusPath);
    setEdgeDirty(true);
}

double RKEdgeFilterEffect::getScaledRadiusForImageSize(QSizeF size) const
{
    if (mRadius == 0)
        return 0;
    const double m = std::min(size.width(), size.height());
    return (kMaxDisplayEdgeIntensity - mRadius) * ((m / 2 - m / 4) / kMaxDisplayEdgeIntensity) + m / 4;
}

platform::BezierPath RKEdgeFilterEffect::createEdgePathInBounds(const QRectF &b, double radius) const
{
    if (!isAnyEdgeSideSelected())
        return {};
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    const QPointF c = b.center();
    const platform::BezierPath circle = platform::BezierPath::bezierPathWithOvalInRect(
        QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius));
    const std::pair<int32_t, platform::BezierPath> triangles[] = {
        {kEdgeLeft, triangle({x, y}, c, {x, y + h})},
        {kEdgeBottom, triangle({x, y}, c, {x + w, y})},
        {kEdgeRight, triangle({x + w, y}, c, {x + w, y + h})},
        {kEdgeTop, triangle({x + w, y + h}, c, {x, y + h})},
    };
    platform::BezierPath region;
    for (const auto &[side, part] : triangles)
        if (isSideSelected(side))
            region.appendBezierPath(NSBezierPath_Clipping::pathFromDifferenceWithPath(part, circle));
    return region;
}

QStringList RKEdgeFilterEffect::bindableKeyPaths() const
{
    return QStringList{kEdgeRadiusPath} + RKEdge::bindableKeyPaths();
}

std::optional<QVariant> RKEdgeFilterEffect::edgeValue(const QString &key) const
{
    if (key == kEdgeRadiusPath)
        return float(mRadius);
    return RKEdge::edgeValue(key);
}

bool RKEdgeFilterEffect::setEdgeValue(const QVariant &value, const QString &key)
{
    if (key != kEdgeRadiusPath)
        return RKEdge::setEdgeValue(value, key);
    setEdgeRadius(value.toDouble());
    return true;
}

platform::CIImage RKEdgeFilterEffect::getImageWithEffectOnInput(const platform::CIImage &, double,
                                                                double) const
{
    return {};
}

platform::CIImage RKEdgeFilterEffect::imageWithEffectOnInput(const QVariantMap &input) const
{
    const platform::CIImage image = input.value(kInputImageKey).value<platform::CIImage>();
    if (image.isNull() || image.isInfinite())
        return image;
    const QRectF extent = image.extent();
    const double radius = getScaledRadiusForImageSize(extent.size());
    if (radius == 0)
        return image;
    const platform::BezierPath region = createEdgePathInBounds(extent, radius);
    if (region.isEmpty())
        return image;
    const platform::CIImage masked = CIImageTransform::getImage(image, region.toQPainterPath());
    const platform::CIImage filtered =
        masked.isNull()
            ? masked
            : getImageWithEffectOnInput(masked, radius, input.value(kViewScaleKey, 1.0).toDouble());
    if (filtered.isNull())
        return image;
    const platform::CIImage over =
        CIFilterUtility::compositeImage(filtered, image, QStringLiteral("CISourceOverCompositing"));
    return over.isNull() ? image : over;
}
