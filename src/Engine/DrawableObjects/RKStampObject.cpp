/*
 * Draws a stamp by rendering an SVG template tinted with the fill colour and turned to the
 * object's angle. The template keeps its own copy of both values, and syncTemplate carries them
 * over from the object after changes and again before each drawing. The path serves hit testing
 * and bounds, while the art is placed from location and size. A stamp is filled by the creator,
 * from a property map when copied, or from document attributes when loaded. Each route has to
 * supply the type, the template name and the template itself, since none of them sets the others.
 */
#include "Engine/DrawableObjects/RKStampObject.h"

#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/CSVGTemplate.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/RKKnob.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <array>

namespace {

const QString kStampTypeKeyPath = QStringLiteral("stampType");

// The position in the table is the stamp type that documents store, so entries must not be
// reordered; the width belongs to a stamp 27 high.
struct StampKind {
    const char *name;
    double width;
};
// The names keep their case: they are the art's resource names and what documents store.
constexpr std::array<StampKind, 18> kStampKinds{{{"Approved", 81},
                                                 {"Closed", 65},
                                                 {"Confidential", 100},
                                                 {"Copy", 48},
                                                 {"Denied", 65},
                                                 {"Draft", 59},
                                                 {"Fail", 51},
                                                 {"ok", 34},
                                                 {"Paid", 50},
                                                 {"pass", 56},
                                                 {"Personal", 81},
                                                 {"Private", 72},
                                                 {"Quality", 78},
                                                 {"Rejected", 86},
                                                 {"Sold", 48},
                                                 {"Wanted", 66},
                                                 {"after", 59},
                                                 {"Before", 65}}};
// Index 7 is "ok", 34 wide.
constexpr int32_t kDefaultStampType = 7;

const StampKind &kindOf(int32_t type)
{
    // Types such as -1 or 18 fall back to the default, so name and width come from the same entry
    // even for a bad number.
    return type >= 0 && type < int32_t(kStampKinds.size()) ? kStampKinds[size_t(type)]
                                                           : kStampKinds[kDefaultStampType];
}

} // namespace

RKStampObject::RKStampObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKCommonStyles(std::move(layer), std::move(selectionLayer))
{
    // A new stamp starts with a unit rectangle as its path; startParsing drops it again for a
    // stamp read from a document.
    mPath.appendBezierPathWithRect(unitRectAtOrigin());
}

RKStampObject::~RKStampObject() = default;

QString RKStampObject::className() const
{
    return QStringLiteral("RKStampObject");
}

bool RKStampObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKStampObject") || RKCommonStyles::isKindOfClass(className);
}

QString RKStampObject::templateNameForType(int32_t type)
{
    return QString::fromLatin1(kindOf(type).name);
}

double RKStampObject::baseWidthForType(int32_t type)
{
    return kindOf(type).width;
}

std::shared_ptr<CSVGTemplate> RKStampObject::templateNamed(const QString &name)
{
    const QString path = platform::Bundle::mainBundle().pathForResource(name, QStringLiteral("svg"));
    // Null when the bundle has no such file. Each successful call reads the art anew, so callers
    // that want to share or cache it do so themselves.
    return path.isEmpty() ? nullptr : CSVGTemplate::templateWithContentsOfFile(path);
}

void RKStampObject::setProperties(const QVariantMap &properties)
{
    // Only the type and colour are taken from the map; the template and its name are left to the
    // caller.
    setStampType(properties.value(kStampTypeKey).toInt());
    setFillColor(colorFromVariant(properties.value(kSolidColorKey)));
    syncTemplate();
}

void RKStampObject::setTemplate(std::shared_ptr<CSVGTemplate> stampTemplate)
{
    mTemplate = std::move(stampTemplate);
    // The new art has not been given this stamp's colour yet. Without the reset, syncTemplate
    // would take the colour for already applied and leave the art as it came.
    mTemplateColor.reset();
    syncTemplate();
    updateDirtyRect();
}

void RKStampObject::setStampType(int32_t type)
{
    // Observers are told only of a real change. The art, its name and the size stay as they are.
    if (mStampType == type)
        return;
    mStampType = type;
    didChangeValueForKey(kStampTypeKeyPath);
}

bool RKStampObject::setPath(const platform::BezierPath &path)
{
    mPath = path;
    return true;
}

void RKStampObject::rotateByAngle(double angle)
{
    RKCommonStyles::rotateByAngle(angle);
    // The base class changes the angle, but the art is turned only by the template's own rotation.
    syncTemplate();
}

void RKStampObject::syncTemplate()
{
    if (!mTemplate)
        return;
    mTemplate->setRotationAngle(angle());
    // mTemplateColor remembers the colour last applied, so repeated drawing does not recolour the
    // art each time. Without a fill colour the art keeps the colour it has.
    if (fillColor() && fillColor() != mTemplateColor) {
        mTemplate->setColor(*fillColor());
        mTemplateColor = fillColor();
    }
}

void RKStampObject::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    // The fill colour or angle may have changed through a base class method that does not know of
    // the template.
    syncTemplate();
    if (!mTemplate)
        return;
    const QSizeF extent = size();
    // The rectangle is not rotated, because the template turns the art itself. At location (200,
    // 100) with a size of 162 by 54 it starts at (119, 73).
    const QRectF rect(location() - QPointF(extent.width() / 2.0, extent.height() / 2.0), extent);
    mTemplate->drawInRect(context, rect);
}

bool RKStampObject::pointHitsPath(QPointF point) const
{
    // The path decides, not the art, so gaps between the letters count as hits too.
    return transformedPath().containsPoint(point);
}

QRectF RKStampObject::boundsWithoutSelection() const
{
    return transformedPath().bounds();
}

QRectF RKStampObject::bounds() const
{
    if (mPath.isEmpty())
        return QRectF(0, 0, 0, 0);
    const QSizeF knob = selectionKnob() ? selectionKnob()->knobSize() : QSizeF();
    // Widened by a whole knob on each side: with a knob of 8 by 8, a 50 by 20 rectangle at (100,
    // 100) becomes 66 by 36 at (92, 92).
    return knobBounds().adjusted(-knob.width(), -knob.height(), knob.width(), knob.height());
}

const RKPropertyTable<RKStampObject> &RKStampObject::styleProperties()
{
    using Table = RKPropertyTable<RKStampObject>;
    using Stored = RKStoredProperties::Stored;
    namespace Form = RKStoredForms;
    // The fill colour has no accessor here, since the base class holds it; it is only listed and
    // given a stored form.
    static const Table table{
        {Table::property<int32_t>(
             kStampTypeKeyPath, [](const RKStampObject &o) { return o.stampType(); },
             [](RKStampObject &o, int32_t v) { o.setStampType(v); }, true, kStampTypeKey),
         Table::property<QString>(
             QStringLiteral("templateName"), [](const RKStampObject &o) { return o.templateName(); },
             [](RKStampObject &o, const QString &v) { o.setTemplateName(v); }, false, kStampTemplateName)},
        {QStringLiteral("fillColor")},
        {
            Stored{kStampTypeKeyPath, kStampTypeKey, kStampTypeKey, Form::integer},
            // The stamp colour is the fill colour, stored under a name of its own.
            Stored{QStringLiteral("fillColor"), kStampColorKey, kSolidColorKey, Form::colour},
            Stored{QStringLiteral("templateName"), kStampTemplateName, kStampTemplateName, Form::text},
        }};
    return table;
}

QStringList RKStampObject::bindableKeyPaths() const
{
    // The stamp's shadow is never bound: a stamp has none.
    return styleProperties().bindableKeys();
}

QString RKStampObject::styleDefaultsKey(const QString &key) const
{
    // The stamp's own table comes first, so its keys win over those of the base class.
    if (const std::optional<QString> defaultsKey = styleProperties().defaultsKeyOf(key))
        return *defaultsKey;
    return RKCommonStyles::styleDefaultsKey(key);
}

QVariant RKStampObject::valueForKey(const QString &key) const
{
    if (key == kStampTypeKeyPath)
        return mStampType;
    return RKCommonStyles::valueForKey(key);
}

void RKStampObject::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == kStampTypeKeyPath) {
        setStampType(value.toInt());
        return;
    }
    RKCommonStyles::setValueForKey(value, key);
    // The key may have been the fill colour, which the base class sets without touching the
    // template.
    syncTemplate();
}

void RKStampObject::fillBasicProperties(QVariantMap &properties) const
{
    fillDimensionProperties(properties);
    properties.insert(kBezierPath, QVariant::fromValue(mPath));
    // Stored as text; toInt in setProperties turns it back into a number.
    properties.insert(kStampTypeKey, QString::number(mStampType));
    properties.insert(kSolidColorKey, variantFromColor(fillColor()));
    properties.insert(kStampTemplateName, mTemplateName);
    // The map gets art of its own, so later changes to this stamp do not show in what was copied.
    if (mTemplate)
        properties.insert(kStampTemplate, QVariant::fromValue(mTemplate->copy()));
}

void RKStampObject::addBasicProperties(const QVariantMap &properties)
{
    RKDrawableObject::addBasicProperties(properties);
    setPath(properties.value(kBezierPath).value<platform::BezierPath>());
    setProperties(properties);
    setTemplateName(properties.value(kStampTemplateName).toString());
    // The copy already carries the colour and angle of the stamp it was copied from.
    if (const auto copied = properties.value(kStampTemplate).value<std::shared_ptr<CSVGTemplate>>())
        setTemplate(copied->copy());
}

void RKStampObject::serializeWithObject(RKXmlWriter &writer) const
{
    // An element's attributes come before its content.
    writer.startElement(kAnnotationProperty);
    RKDrawableObject::serializeWithObject(writer);
    // The stamp's table answers for type and template name; for the fill colour it has no value
    // and the base class lookup is used.
    styleProperties().stored().writeAttributes(writer, [this, base = styleValueOf()](const QString &key) {
        return styleProperties().value(*this, key).value_or(base(key));
    });
    writeBezierpathElement(mPath, writer);
    writer.endElement();
}

void RKStampObject::startParsing(platform::XmlParser &parser, platform::XmlParserDelegate *parent)
{
    // The path is read from the element's content, so the constructor's unit rectangle must not
    // remain in front of it.
    mPath = platform::BezierPath();
    setFillColor(std::nullopt);
    mTemplateName.clear();
    RKCommonStyles::startParsing(parser, parent);
}

void RKStampObject::setAttributes(const platform::XmlAttributes &attributes)
{
    const QVariantMap stored = styleProperties().stored().readAttributes(attributes);
    mTemplateName = stored.value(kStampTemplateName).toString();
    // Found by the stored name, not by the type. If the bundle lacks that art, the stamp loads but
    // draws nothing.
    mTemplate = templateNamed(mTemplateName);
    mTemplateColor.reset();
    RKDrawableObject::setAttributes(attributes);
    setStampType(int32_t(stored.value(kStampTypeKey).toLongLong()));
    setFillColor(stored.value(kSolidColorKey).value<platform::Color>());
    // Runs last, when both the base class attributes and the colour have been read, so the fresh
    // art takes them over together.
    syncTemplate();
}

void ravikRegisterRKStampObject()
{
    // The creator's name must be the string that ravikRegisterRKStampCreator registers.
    RKAnnotationKind kind{QStringLiteral("RKStampObject"), RKAnnotationRegistry::factoryOf<RKStampObject>()};
    kind.creatorClassName = QStringLiteral("RKStampCreator");
    kind.cursorName = QStringLiteral("StampCurs");
    kind.creation = RKCreationStyle::Click;
    kind.panelClassName = QStringLiteral("RKStampPropertiesHandler");
    kind.capabilities.resizesInItsFrame = true;
    RKAnnotationRegistry::registerKind(std::move(kind));
}
