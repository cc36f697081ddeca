#include "Effects/RKEdge.h"

#include "Document/StringConvertor.h"
#include "Effects/RKEffectKeys.h"
#include "Effects/RKEffectRegistry.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/Layer/RKOffscreenLayer.h"
#include "Engine/Tools/Geometry.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <cmath>

namespace {

const QString kEdgeSidePath = QStringLiteral("edgeSide");
const QString kShadowCheckPath = QStringLiteral("shadowCheck");
const QString kHorizontalOffsetPath = QStringLiteral("horizontalOffset");
const QString kVerticalOffsetPath = QStringLiteral("verticalOffset");
const QString kShadowOpacityPath = QStringLiteral("shadowOpacity");
const QString kShadowColorPath = QStringLiteral("shadowColor");
const QString kShadowBlurRadiusPath = QStringLiteral("shadowBlurRadius");

} // namespace

void RKEdge::initWithInfo(const QVariantMap &info)
{
    if (info.size() != 1)
        return;
    const QVariant properties = info.first();
    if (properties.isValid() && !properties.isNull())
        setProperties(properties.toMap());
}

void RKEdge::setProperties(const QVariantMap &properties)
{
    mEdgeSide = properties.value(kEdgePositionKey).toInt();
    // The panel's shadow too: the binding that follows starts from the effect's values, so an edge that
    // began without them would turn the panel's shadow off.
    if (properties.contains(kShadowKey))
        mShadowState = properties.value(kShadowKey).toBool();
    if (properties.contains(kShadowHorizontalOffsetKey))
        mHorizontalShadowOffset = properties.value(kShadowHorizontalOffsetKey).toDouble();
    if (properties.contains(kShadowVerticalOffsetKey))
        mVerticalShadowOffset = properties.value(kShadowVerticalOffsetKey).toDouble();
    if (properties.contains(kShadowOpacityKey))
        mShadowOpacity = properties.value(kShadowOpacityKey).toDouble();
    if (properties.contains(kShadowBlurkey))
        mShadowBlurRadius = properties.value(kShadowBlurkey).toDouble();
    if (properties.contains(kShadowColorKey))
        mShadowColor = colorFromValue(properties.value(kShadowColorKey));
}

void RKEdge::loadItemProperties(const QVariantMap &properties)
{
    mEdgeSide = properties.value(kEdgePositionKey).toInt();
}

std::optional<platform::Color> RKEdge::colorFromValue(const QVariant &value)
{
    if (value.canConvert<platform::Color>() && value.userType() == qMetaTypeId<platform::Color>())
        return value.value<platform::Color>();
    if (value.userType() == QMetaType::QString && !value.toString().isEmpty())
        return StringConvertor::colorWithString(value.toString());
    return std::nullopt;
}

void RKEdge::setEdgeSide(int32_t side)
{
    change(mEdgeSide, side, &RKEdge::setEdgeSide, kEdgeSidePath);
    setEdgeDirty(false);
}

void RKEdge::setShadowCheck(bool shadow)
{
    change(mShadowState, shadow, &RKEdge::setShadowCheck, kShadowCheckPath);
}

void RKEdge::setHorizontalOffset(double offset)
{
    change(mHorizontalShadowOffset, offset, &RKEdge::setHorizontalOffset, kHorizontalOffsetPath);
}

void RKEdge::setVerticalOffset(double offset)
{
    change(mVerticalShadowOffset, offset, &RKEdge::setVerticalOffset, kVerticalOffsetPath);
}

void RKEdge::setShadowOpacity(double opacity)
{
    change(mShadowOpacity, opacity, &RKEdge::setShadowOpacity, kShadowOpacityPath);
}

void RKEdge::setShadowBlurRadius(double radius)
{
    change(mShadowBlurRadius, radius, &RKEdge::setShadowBlurRadius, kShadowBlurRadiusPath);
}

void RKEdge::setShadowColor(std::optional<platform::Color> color)
{
    if (color == mShadowColor)
        return;
    change(mShadowColor, color, &RKEdge::setShadowColor, kShadowColorPath);
}

platform::Shadow RKEdge::frameShadow(double scale) const
{
    const platform::Color color = mShadowColor.value_or(platform::Color::blackColor());
    return platform::Shadow(QSizeF(mHorizontalShadowOffset * scale, mVerticalShadowOffset * scale),
                            mShadowBlurRadius * scale, color.colorWithAlphaComponent(mShadowOpacity));
}

void RKEdge::drawShadowOfFrame(const platform::BezierPath &frame, double scale,
                               platform::GraphicsContext &context) const
{
    if (!mShadowState)
        return;
    context.saveGraphicsState();
    context.setShadow(frameShadow(scale));
    Geometry::addInverseClip(frame, context);
    context.setFillColor(platform::Color::blackColor());
    context.fillPath(frame);
    context.restoreGraphicsState();
}

platform::CIImage
RKEdge::renderWithShadowRoom(const platform::CIImage &image, double scale,
                             const std::function<void(platform::GraphicsContext &)> &draw) const
{
    const QRectF extent = image.extent();
    if (image.isNull() || extent.isEmpty() || image.isInfinite())
        return {};
    // The room in whole pixels, so that the picture's own pixels stay on the grid.
    const double dx = mShadowState ? std::round(mHorizontalShadowOffset * scale) : 0.0;
    const double dy = mShadowState ? std::round(mVerticalShadowOffset * scale) : 0.0;
    const double a = dx < 0 ? -dx : 0, b = dy < 0 ? -dy : 0;
    const QRectF room(extent.x(), extent.y(), extent.width() + std::abs(dx), extent.height() + std::abs(dy));
    const std::shared_ptr<RKOffscreenLayer> layer = RKOffscreenLayer::layerWithRect(room);
    if (!layer)
        return {};
    layer->setTransform(QTransform::fromTranslate(a - extent.x(), b - extent.y()));
    layer->lockFocus();
    if (platform::GraphicsContext *context = layer->graphicsContext())
        draw(*context);
    layer->unlockFocus();
    const QImage drawn = layer->cgImage();
    if (drawn.isNull())
        return {};
    return platform::CIImage::imageWithQImage(
        drawn, QPoint(int(std::lround(extent.x() - a)), int(std::lround(extent.y() - b))));
}

QStringList RKEdge::bindableKeyPaths() const
{
    return {kEdgeSidePath,      kShadowCheckPath, kHorizontalOffsetPath, kVerticalOffsetPath,
            kShadowOpacityPath, kShadowColorPath, kShadowBlurRadiusPath};
}

std::optional<QVariant> RKEdge::edgeValue(const QString &key) const
{
    if (key == kEdgeSidePath)
        return mEdgeSide;
    if (key == kShadowCheckPath)
        return mShadowState;
    if (key == kHorizontalOffsetPath)
        return mHorizontalShadowOffset;
    if (key == kVerticalOffsetPath)
        return mVerticalShadowOffset;
    if (key == kShadowOpacityPath)
        return mShadowOpacity;
    if (key == kShadowBlurRadiusPath)
        return mShadowBlurRadius;
    if (key == kShadowColorPath)
        return mShadowColor ? QVariant::fromValue(*mShadowColor) : QVariant();
    return std::nullopt;
}

bool RKEdge::setEdgeValue(const QVariant &value, const QString &key)
{
    if (key == kEdgeSidePath)
        setEdgeSide(value.toInt());
    else if (key == kShadowCheckPath)
        setShadowCheck(value.toBool());
    else if (key == kHorizontalOffsetPath)
        setHorizontalOffset(value.toDouble());
    else if (key == kVerticalOffsetPath)
        setVerticalOffset(value.toDouble());
    else if (key == kShadowOpacityPath)
        setShadowOpacity(value.toDouble());
    else if (key == kShadowBlurRadiusPath)
        setShadowBlurRadius(value.toDouble());
    else if (key == kShadowColorPath)
        setShadowColor(colorFromValue(value));
    else
        return false;
    return true;
}

QVariant RKEdge::valueForKey(const QString &key) const
{
    if (const std::optional<QVariant> value = edgeValue(key))
        return *value;
    return RKEffectsBase::valueForKey(key);
}

void RKEdge::setValueForKey(const QVariant &value, const QString &key)
{
    if (!setEdgeValue(value, key))
        RKEffectsBase::setValueForKey(value, key);
}

QVariant RKEdge::black()
{
    return QVariant::fromValue(platform::Color::colorWithCalibratedRed(0, 0, 0, 1));
}

QList<RKEffectItemValue> RKEdge::panelValues(const QList<RKEffectItemValue> &first,
                                             const QList<RKEffectItemValue> &then)
{
    // Every side, and a shadow 2 across and 2 down.
    QList<RKEffectItemValue> values = first;
    values << RKEffectItemValue{kEdgePositionKey, kEdgeSideMask} << RKEffectItemValue{kShadowKey, true}
           << RKEffectItemValue{kShadowHorizontalOffsetKey, 2.0f, {}, false}
           << RKEffectItemValue{kShadowVerticalOffsetKey, -2.0f, {}, false}
           << RKEffectItemValue{kShadowOpacityKey, 0.6f, {}, false}
           << RKEffectItemValue{kShadowColorKey, black(), {}, false}
           << RKEffectItemValue{kShadowBlurkey, 3.0f, {}, false};
    return values + then;
}

void ravikRegisterRKEdge()
{
    // The edges panel's "none": the picture as it is.
    RKEffectRegistry::registerItem({QStringLiteral("RKEdge"), RKEffectRegistry::factoryOf<RKEdge>(),
                                    QStringLiteral("RKEdgeGroup"), 0, QStringLiteral("None")});
}
