#include "Engine/DrawableObjects/RKLineObject.h"

#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKStroke.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Platform/Foundation/XmlParser.h"
#include "Platform/Graphics/GraphicsContext.h"

namespace {
const QString kLineTypeKeyPath = QStringLiteral("lineType");
} // namespace

RKLineObject::RKLineObject()
{
    initializeStyles();
}

RKLineObject::RKLineObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKCommonStyles(std::move(layer), std::move(selectionLayer))
{
    initializeStyles();
}

RKLineObject::~RKLineObject() = default;

QString RKLineObject::className() const
{
    return QStringLiteral("RKLineObject");
}

bool RKLineObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKLineObject") || RKCommonStyles::isKindOfClass(className);
}

void RKLineObject::initializeStyles()
{
    mDrawStyle = std::make_shared<RKStyle>();
}

void RKLineObject::addStyleToList(std::shared_ptr<RKStyleStep> step)
{
    mDrawStyle->addStyleToList(std::move(step));
}

void RKLineObject::setProperties(const QVariantMap &properties)
{
    auto stroke = std::make_shared<RKStroke>(this);
    mDrawStyle->addStyleToList(stroke);
    setLineType(properties.value(kLineTypeKey).toLongLong());
    setStrokeCheck(true);
    setStrokeStyle(properties.value(kStrokeStyleKey).toLongLong());
    // Round joins and caps.
    stroke->setLineJoinStyle(1);
    stroke->setCapStyle(1);
    setStrokeColor(colorFromVariant(properties.value(kStrokeColorKey)));
    setStrokeWidth(double(properties.value(kStrokeWidthKey).toFloat()));
    setShadowCheck(properties.value(kShadowKey).toBool());
}

void RKLineObject::setLineType(int64_t lineType)
{
    if (mLineType == int32_t(lineType))
        return;
    mLineType = int32_t(lineType);
    didChangeValueForKey(kLineTypeKeyPath);
}

platform::BezierPath RKLineObject::bezierPath() const
{
    return mLinePath.value_or(platform::BezierPath());
}

bool RKLineObject::setPath(const platform::BezierPath &path)
{
    mLinePath = path;
    return true;
}

void RKLineObject::setSize(QSizeF size)
{
    if (size.width() == 0.0)
        size.setWidth(1.0);
    if (size.height() == 0.0)
        size.setHeight(1.0);
    RKCommonStyles::setSize(size);
}

void RKLineObject::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    const platform::BezierPath path = transformedPath();
    context.saveGraphicsState();
    drawShadowToPath(context);
    mDrawStyle->drawPath(path, context);
    context.restoreGraphicsState();
}

QRectF RKLineObject::boundsWithoutSelection() const
{
    if (bezierPath().isEmpty())
        return QRectF(0, 0, 0, 0);
    platform::BezierPath path = transformedPath();
    return addExtraShadowSpaceOccupiedForBounds(mDrawStyle->addExtraSpaceOccupiedForPath(path));
}

int64_t RKLineObject::objectStyleTags() const
{
    return kStyleTagStrokeWidth | kStyleTagStrokeStyle | kStyleTagShadow;
}

const RKPropertyTable<RKLineObject> &RKLineObject::styleProperties()
{
    using Table = RKPropertyTable<RKLineObject>;
    using Stored = RKStoredProperties::Stored;
    namespace Form = RKStoredForms;
    static const Table table{
        {Table::property<int64_t>(
            kLineTypeKeyPath, [](const RKLineObject &o) { return o.lineType(); },
            [](RKLineObject &o, int64_t v) { o.setLineType(v); }, true, kLineTypeKey)},
        {QStringLiteral("strokeWidth"), QStringLiteral("strokeColor"), QStringLiteral("strokeStyle"),
         QStringLiteral("shadowCheck")},
        {
            Stored{kLineTypeKeyPath, kLineTypeKey, kLineTypeKey, Form::integer},
            // A line without a stored colour keeps the one it has.
            Stored{QStringLiteral("strokeColor"), kLineColorKey, kStrokeColorKey, Form::colour, {}, true},
            // Stored widths have always been read back as whole numbers.
            Stored{QStringLiteral("strokeWidth"), kLineThicknessKey, kStrokeWidthKey,
                   Form::numberReadWholeAsFloat},
            Stored{QStringLiteral("strokeStyle"), kStrokeStyleKey, kStrokeStyleKey, Form::integer},
            Stored{QStringLiteral("shadowCheck"), kShadowKey, kShadowKey, Form::flagReadWholeAsBool},
        }};
    return table;
}

QStringList RKLineObject::bindableKeyPaths() const
{
    return RKCommonStyles::bindableKeyPaths() + styleProperties().bindableKeys();
}

std::optional<QVariant> RKLineObject::styleValue(const QString &key) const
{
    if (const std::optional<QVariant> value = styleProperties().value(*this, key))
        return value;
    return RKCommonStyles::styleValue(key);
}

QString RKLineObject::styleDefaultsKey(const QString &key) const
{
    if (const std::optional<QString> defaultsKey = styleProperties().defaultsKeyOf(key))
        return *defaultsKey;
    return RKCommonStyles::styleDefaultsKey(key);
}

bool RKLineObject::setStyleValue(const QVariant &value, const QString &key)
{
    return styleProperties().setValue(*this, value, key) || RKCommonStyles::setStyleValue(value, key);
}

void RKLineObject::addStyleValues(QVariantMap &style) const
{
    RKCommonStyles::addStyleValues(style);
    styleProperties().addValues(*this, style);
}

void RKLineObject::restoreStyleValues(const QVariantMap &style)
{
    styleProperties().restoreValues(*this, style);
    RKCommonStyles::restoreStyleValues(style);
}

void RKLineObject::fillBasicProperties(QVariantMap &properties) const
{
    fillDimensionProperties(properties);
    fillShadowProperties(properties);
    properties.insert(kBezierPath, QVariant::fromValue(bezierPath()));
    properties.insert(kLineTypeKey, qint64(mLineType));
    properties.insert(kStrokeColorKey, variantFromColor(strokeColor()));
    properties.insert(kStrokeWidthKey, float(strokeWidth()));
    properties.insert(kStrokeStyleKey, qint64(strokeStyle()));
    properties.insert(kShadowKey, shadowCheck());
}

void RKLineObject::addBasicProperties(const QVariantMap &properties)
{
    RKCommonStyles::addBasicProperties(properties);
    setPath(properties.value(kBezierPath).value<platform::BezierPath>());
    setProperties(properties);
}

void RKLineObject::serializeWithObject(RKXmlWriter &writer) const
{
    writer.startElement(kAnnotationProperty);
    RKDrawableObject::serializeWithObject(writer);
    styleProperties().stored().writeAttributes(writer, styleValueOf());
    writeBezierpathElement(bezierPath(), writer);
    writeShadowProperty(writer);
    writer.endElement();
}

void RKLineObject::startParsing(platform::XmlParser &parser, platform::XmlParserDelegate *parent)
{
    // The stored path replaces whatever the initialiser made.
    mLinePath.reset();
    RKCommonStyles::startParsing(parser, parent);
}

QVariantMap RKLineObject::propertiesFromAttributes(const platform::XmlAttributes &attributes,
                                                   const QString &formatVersion)
{
    QVariantMap properties = styleProperties().stored().readAttributes(attributes);
    qint64 type = properties.value(kLineTypeKey).toLongLong();
    qint64 style = properties.value(kStrokeStyleKey).toLongLong();
    if (formatVersion == QLatin1String("1.0")) {
        if (type == 7) {
            type = kStraightLineType;
            style = 2;
        } else if (type == 6) {
            type = kStraightLineType;
            style = 1;
        } else if (type >= 0 && type <= 5) {
            style = 0;
        }
    }
    properties.insert(kLineTypeKey, type);
    properties.insert(kStrokeStyleKey, float(style));
    return properties;
}

void RKLineObject::setAttributes(const platform::XmlAttributes &attributes)
{
    RKCommonStyles::setAttributes(attributes);
    setProperties(propertiesFromAttributes(attributes, xmlVersionNumber()));
}
