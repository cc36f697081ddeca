/*
 * Adds an outline's width, optional colour and switch to an edge, and renders the edge through a
 * drawing hook. The setters go through change() with their own address and key path, while bulk
 * loading writes the fields directly. Access by key tries the outline's paths first and hands the
 * rest to RKEdge. Rendering takes the picture and view scale from the input map and lets
 * drawFramesForImage paint.
 */
#include "Effects/RKStrokeEdge.h"

#include "Effects/RKEffectKeys.h"

namespace {

const QString kOutlineWidthPath = QStringLiteral("outlineWidth");
const QString kOutlineColorPath = QStringLiteral("outlineColor");
const QString kOutlineStatePath = QStringLiteral("outlineState");

} // namespace

void RKStrokeEdge::setProperties(const QVariantMap &properties)
{
    RKEdge::setProperties(properties);
    mOutlineWidth = properties.value(kOutlineWidthnKey).toFloat();
    mOutlineColor = colorFromValue(properties.value(kOutlineColorKey));
    mOutlineState = properties.value(kDrawOutlineKey).toBool();
}

void RKStrokeEdge::loadItemProperties(const QVariantMap &properties)
{
    RKEdge::loadItemProperties(properties);
    mOutlineWidth = properties.value(kOutlineWidthnKey).toFloat();
    mOutlineState = properties.value(kDrawOutlineKey).toBool();
    mOutlineColor = colorFromValue(properties.value(kOutlineColorKey));
}

void RKStrokeEdge::setOutlineState(bool state)
{
    change(mOutlineState, state, &RKStrokeEdge::setOutlineState, kOutlineStatePath);
    setEdgeDirty(false);
}

void RKStrokeEdge::setOutlineWidth(double width)
{
    // Narrowed to float so that a width set here equals the same width loaded by setProperties,
    // which also goes through float.
    change(mOutlineWidth, double(float(width)), &RKStrokeEdge::setOutlineWidth, kOutlineWidthPath);
    setEdgeDirty(false);
}

void RKStrokeEdge::setOutlineColor(std::optional<platform::Color> color)
{
    // Setting an equal colour, or none over none, ends here without a change or a call to
    // setEdgeDirty.
    if (color == mOutlineColor)
        return;
    change(mOutlineColor, color, &RKStrokeEdge::setOutlineColor, kOutlineColorPath);
    setEdgeDirty(false);
}

QStringList RKStrokeEdge::bindableKeyPaths() const
{
    return {QStringLiteral("edgeSide"), kOutlineWidthPath, kOutlineColorPath, kOutlineStatePath};
}

std::optional<QVariant> RKStrokeEdge::edgeValue(const QString &key) const
{
    if (key == kOutlineWidthPath)
        return float(mOutlineWidth);
    if (key == kOutlineStatePath)
        return mOutlineState;
    // A missing colour gives an optional that holds an invalid QVariant, not an empty optional.
    if (key == kOutlineColorPath)
        return mOutlineColor ? QVariant::fromValue(*mOutlineColor) : QVariant();
    return RKEdge::edgeValue(key);
}

bool RKStrokeEdge::setEdgeValue(const QVariant &value, const QString &key)
{
    if (key == kOutlineWidthPath)
        setOutlineWidth(value.toDouble());
    else if (key == kOutlineStatePath)
        setOutlineState(value.toBool());
    else if (key == kOutlineColorPath)
        setOutlineColor(colorFromValue(value));
    else
        return RKEdge::setEdgeValue(value, key);
    return true;
}

platform::CIImage RKStrokeEdge::imageWithEffectOnInput(const QVariantMap &input) const
{
    const platform::CIImage image = input.value(kInputImageKey).value<platform::CIImage>();
    // Without a view scale in the input, distances are drawn at a scale of 1.
    const double scale = input.value(kViewScaleKey, 1.0).toDouble();
    const platform::CIImage framed = renderWithShadowRoom(
        image, scale, [&](platform::GraphicsContext &context) { drawFramesForImage(image, scale, context); });
    const_cast<RKStrokeEdge *>(this)->setEdgeDirty(false);
    return framed;
}

// Paints nothing, not even the picture, so a derived edge has to draw both the picture and its
// frame.
void RKStrokeEdge::drawFramesForImage(const platform::CIImage &, double, platform::GraphicsContext &) const
{
}
