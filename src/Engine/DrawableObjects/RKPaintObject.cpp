#include "Engine/DrawableObjects/RKPaintObject.h"

#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKPaintHelper.h"
#include "Engine/DrawableObjects/RKPathBuilder.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/Shadow.h"

#include <cmath>

namespace {

const QString kToleranceKeyPath = QStringLiteral("tolerance");

// Whether the pixel shows the colour: the colour as an 8-bit pixel, compared sample by sample, so that
// an area painted once in a colour that 8 bits cannot hold exactly still counts as that colour.
bool pixelHasColour(QRgb premultiplied, const platform::Color &colour)
{
    const QColor pixel = QColor::fromRgba(qUnpremultiply(premultiplied));
    const auto sample = [](double component) {
        return int(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
    };
    return pixel.red() == sample(colour.redComponent()) && pixel.green() == sample(colour.greenComponent()) &&
           pixel.blue() == sample(colour.blueComponent()) && pixel.alpha() == sample(colour.alphaComponent());
}

} // namespace

RKPaintObject::RKPaintObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKDrawableObject(std::move(layer), std::move(selectionLayer))
{
}

RKPaintObject::~RKPaintObject() = default;

QString RKPaintObject::className() const
{
    return QStringLiteral("RKPaintObject");
}

bool RKPaintObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKPaintObject") || RKDrawableObject::isKindOfClass(className);
}

void RKPaintObject::setProperties(const QVariantMap &properties)
{
    mPaintColor = RKCommonStyles::colorFromVariant(properties.value(kPaintColorKey));
    if (properties.contains(kPaintToleranceKey))
        setPaintTolerance(double(properties.value(kPaintToleranceKey).toFloat()));
}

void RKPaintObject::setShadow(bool shadow, const QVariantMap &shadowProperties)
{
    mIsShadowSet = shadow;
    mShadowColor = RKCommonStyles::colorFromVariant(shadowProperties.value(kShadowColorKey));
    mShadowBlurRadius = RKCommonStyles::numberFromVariant(shadowProperties.value(kShadowBlurkey));
    mShadowHorizontalOffset =
        RKCommonStyles::numberFromVariant(shadowProperties.value(kShadowHorizontalOffsetKey));
    mShadowVerticalOffset =
        RKCommonStyles::numberFromVariant(shadowProperties.value(kShadowVerticalOffsetKey));
    mShadowOpacity = RKCommonStyles::numberFromVariant(shadowProperties.value(kShadowOpacityKey));
}

QVariantMap RKPaintObject::shadowProperties() const
{
    QVariantMap properties{{kShadowBlurkey, mShadowBlurRadius},
                           {kShadowHorizontalOffsetKey, mShadowHorizontalOffset},
                           {kShadowVerticalOffsetKey, mShadowVerticalOffset},
                           {kShadowOpacityKey, mShadowOpacity}};
    if (mShadowColor)
        properties.insert(kShadowColorKey, QVariant::fromValue(*mShadowColor));
    return properties;
}

void RKPaintObject::setPaintTolerance(double tolerance)
{
    if (mPaintTolerance == tolerance)
        return;
    mPaintTolerance = tolerance;
    didChangeValueForKey(kToleranceKeyPath);
}

void RKPaintObject::paintAtPoint(QPointF point, const platform::CIImage &picture, const QRectF &)
{
    const QRectF extent = picture.extent();
    setImageSize(extent.size());
    const QRect region(int(std::floor(extent.x())), int(std::floor(extent.y())), imageWidth(), imageHeight());
    const QImage bitmap = picture.render(region).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return;
    const QPoint start(int(point.x()), bitmap.height() - int(point.y()));
    const bool inside =
        start.x() >= 0 && start.x() < bitmap.width() && start.y() >= 0 && start.y() < bitmap.height();
    if (!inside || (mPaintColor && pixelHasColour(bitmap.pixel(start), *mPaintColor)))
        return;
    RKPaintHelper fill(bitmap, start, mPaintTolerance);
    const RKPaintMask mask = fill.mask();
    RKPathBuilder builder(mask);
    platform::BezierPath area = builder.path();
    area.transformUsingAffineTransform(QTransform::fromTranslate(extent.x(), extent.y() + 1.0));
    setPath(area);
    updateDirtyRect();
}

bool RKPaintObject::setPath(const platform::BezierPath &path)
{
    mPaintPath = path;
    return true;
}

void RKPaintObject::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    if (!mPaintColor)
        return;
    platform::BezierPath area = bezierPath();
    area.setWindingRule(platform::WindingRule::EvenOdd);
    context.saveGraphicsState();
    if (mIsShadowSet) {
        // As every annotation's: the offset and blur are in the picture's pixels, shown at the zoom.
        const double zoom = zoomFactor();
        const platform::Color colour =
            mShadowColor.value_or(platform::Color()).colorWithAlphaComponent(mShadowOpacity);
        context.setShadow(
            platform::Shadow(QSizeF(mShadowHorizontalOffset * zoom, mShadowVerticalOffset * zoom),
                             mShadowBlurRadius * zoom, colour));
    }
    context.setFillColor(*mPaintColor);
    context.fillPath(area);
    context.restoreGraphicsState();
}

QRectF RKPaintObject::bounds() const
{
    const platform::BezierPath area = bezierPath();
    if (area.isEmpty())
        return QRectF(0, 0, 0, 0);
    if (!mIsShadowSet)
        return area.bounds();
    // The shadow is repainted with the fill: the area moved by the offset, widened by the blur.
    const double blur = std::fabs(mShadowBlurRadius);
    const QRectF shadow = area.bounds()
                              .translated(mShadowHorizontalOffset, mShadowVerticalOffset)
                              .adjusted(-blur, -blur, blur, blur);
    return area.bounds().united(shadow);
}

const RKPropertyTable<RKPaintObject> &RKPaintObject::styleProperties()
{
    using Table = RKPropertyTable<RKPaintObject>;
    using Stored = RKStoredProperties::Stored;
    using Self = RKPaintObject;
    using Colour = std::optional<platform::Color>;
    static const Table table{
        {
            Table::property<double>(
                kToleranceKeyPath, [](const Self &o) { return o.mPaintTolerance; },
                [](Self &o, double v) { o.setPaintTolerance(v); }, true, kPaintToleranceKey),
            Table::property<Colour>(
                QStringLiteral("paintColor"), [](const Self &o) { return o.paintColor(); },
                [](Self &o, Colour v) { o.setPaintColor(v); }, false, kPaintColorKey),
            Table::property<bool>(
                QStringLiteral("shadowCheck"), [](const Self &o) { return o.shadowCheck(); },
                [](Self &o, bool v) { o.mIsShadowSet = v; }, false, kShadowKey),
        },
        {},
        {
            Stored{QStringLiteral("paintColor"), kPaintColorKey, kPaintColorKey, RKStoredForms::colour},
            // A fill without a shadow is written as it always was, without the switch.
            Stored{QStringLiteral("shadowCheck"),
                   kCommonStyle_IsShadowSet,
                   kShadowKey,
                   RKStoredForms::flagWhenOn,
                   {},
                   false,
                   true},
        }};
    return table;
}

QVariant RKPaintObject::storedValue(const QString &key) const
{
    return styleProperties().value(*this, key).value_or(QVariant());
}

QStringList RKPaintObject::bindableKeyPaths() const
{
    return RKDrawableObject::bindableKeyPaths() + styleProperties().bindableKeys();
}

QString RKPaintObject::bindingKeyForKeyPath(const QString &keyPath) const
{
    return styleProperties().defaultsKeyOf(keyPath).value_or(QString());
}

QVariant RKPaintObject::valueForKey(const QString &key) const
{
    if (const std::optional<QVariant> value = styleProperties().value(*this, key))
        return *value;
    return RKDrawableObject::valueForKey(key);
}

void RKPaintObject::setValueForKey(const QVariant &value, const QString &key)
{
    if (!styleProperties().setValue(*this, value, key))
        RKDrawableObject::setValueForKey(value, key);
}

void RKPaintObject::fillBasicProperties(QVariantMap &properties) const
{
    RKDrawableObject::fillBasicProperties(properties);
    properties.insert(kBezierPath, QVariant::fromValue(bezierPath()));
    properties.insert(kPaintColorKey, RKCommonStyles::variantFromColor(mPaintColor));
    properties.insert(kPaintToleranceKey, float(mPaintTolerance));
    properties.insert(kShadowKey, mIsShadowSet);
    properties.insert(kCommonStyle_ShadowElement, shadowProperties());
}

void RKPaintObject::addBasicProperties(const QVariantMap &properties)
{
    RKDrawableObject::addBasicProperties(properties);
    setPath(properties.value(kBezierPath).value<platform::BezierPath>());
    setProperties(properties);
    setShadow(properties.value(kShadowKey).toBool(), properties.value(kCommonStyle_ShadowElement).toMap());
}

void RKPaintObject::serializeWithObject(RKXmlWriter &writer) const
{
    writer.startElement(kAnnotationProperty);
    styleProperties().stored().writeAttributes(writer,
                                               [this](const QString &key) { return storedValue(key); });
    writeBezierpathElement(bezierPath(), writer);
    if (mIsShadowSet)
        RKCommonStyles::writeShadowElement(writer, mShadowColor, mShadowBlurRadius, mShadowHorizontalOffset,
                                           mShadowVerticalOffset, mShadowOpacity);
    writer.endElement();
}

void RKPaintObject::setAttributes(const platform::XmlAttributes &attributes)
{
    const QVariantMap stored = styleProperties().stored().readAttributes(attributes);
    mPaintColor = stored.value(kPaintColorKey).value<platform::Color>();
    mIsShadowSet = stored.value(kShadowKey).toBool();
}

void RKPaintObject::didStartElement(platform::XmlParser &parser, const QString &name,
                                    const platform::XmlAttributes &attributes)
{
    if (name == kCommonStyle_ShadowElement)
        setShadow(mIsShadowSet, RKCommonStyles::shadowPropertiesFromAttributes(attributes));
    else
        RKDrawableObject::didStartElement(parser, name, attributes);
}

void ravikRegisterRKPaintObject()
{
    RKAnnotationKind kind{QStringLiteral("RKPaintObject"), RKAnnotationRegistry::factoryOf<RKPaintObject>()};
    kind.creatorClassName = QStringLiteral("RKPaintCreator");
    kind.cursorName = QStringLiteral("FillCursor");
    kind.creation = RKCreationStyle::Click;
    kind.panelClassName = QStringLiteral("RKPaintPropertiesHandler");
    RKAnnotationRegistry::registerKind(std::move(kind));
}
