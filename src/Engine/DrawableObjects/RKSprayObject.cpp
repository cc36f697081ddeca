/*
 * Holds one sprayed picture: which image it shows, the square it fills and the tool values it was
 * made with. A new picture gets its values from setProperties and then its image and square from
 * sprayImageAtPoint, which needs the nozzle size already set. A loaded one gets all of them from
 * setAttributes, the counterpart of serializeWithObject. Both routes check the image name against
 * the picture table and end in setImageRect, which marks the area to redraw. The random helpers
 * take their source as an argument, so the creator can drive each choice from one sequence.
 */
#include "Engine/DrawableObjects/RKSprayObject.h"

#include "Document/GeometryStrings.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Global Declarations/QuartzUtilities.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <QRandomGenerator>
#include <cmath>

namespace {

// These two are written beside the style table's attributes. They describe where and what was
// sprayed, not a setting of the tool.
const QString kSprayRectKey = QStringLiteral("SprayRect");
const QString kSprayImageNameKey = QStringLiteral("SprayImageName");

// The pictures of each type: a single picture, or a numbered set "Name_%d.png" of that many.
struct SprayPictures {
    // For a set, the name is a pattern whose %d is replaced by a number from 1 to count.
    const char *name;
    int count; // 0: a single picture
};
constexpr SprayPictures kPictures[] = {
    {"Grass.png", 0},       {"Star.png", 0},         {"Fire.png", 0},         {"Heart.png", 0},
    {"Heart.png", 0},       {"Balloon.png", 0},      {"Skull.png", 0},        {"Flower_%d.png", 4},
    {"Balloon_%d.png", 4},  {"Butterfly_%d.png", 7}, {"Candy_%d.png", 5},     {"Cloud_%d.png", 5},
    {"Confetti_%d.png", 3}, {"Diamond_%d.png", 4},   {"Footprint_%d.png", 2}, {"Leaf_%d.png", 7},
    {"Music_%d.png", 5},    {"Paw.png", 0},          {"Snow_%d.png", 4},      {"Sparkle_%d.png", 5},
    {"Circle_%d.png", 9},
};

double draw(const RKSprayObject::RandomSource &random)
{
    // The result must stay below 1: callers scale and floor it, and a 1 would yield a number past
    // the end of a set, such as 5 for a set of four.
    return random ? random() : QRandomGenerator::global()->generateDouble();
}

// Only the program's own spray pictures are looked up: a name read from a document never reaches the
// image cache as a path of its choosing.
QString numbered(const char *pattern, int number)
{
    // "Leaf_%d.png" with 3 becomes "Leaf_3.png".
    return QString::fromLatin1(pattern).replace(QStringLiteral("%d"), QString::number(number));
}

bool isSprayPicture(const QString &name)
{
    // The match is exact and numbers run from 1 to count inclusive: "Candy_5.png" passes, while
    // "Candy_6.png" and the bare pattern "Candy_%d.png" do not.
    for (const SprayPictures &pictures : kPictures) {
        if (pictures.count == 0 && name == QLatin1String(pictures.name))
            return true;
        for (int number = 1; number <= pictures.count; ++number)
            if (name == numbered(pictures.name, number))
                return true;
    }
    return false;
}

QString rectString(const QRectF &rect)
{
    // Origin first, then size; rectFromString relies on this order when it reads the four numbers
    // back.
    return QStringLiteral("{%1, %2}")
        .arg(GeometryStrings::stringFromPoint(rect.topLeft()), GeometryStrings::stringFromSize(rect.size()));
}

QRectF rectFromString(const QString &text)
{
    const QList<double> numbers = GeometryStrings::scanNumbers(text, 4);
    // A missing or incomplete text gives an empty rectangle at the origin instead of failing the
    // load.
    if (numbers.size() < 4)
        return {};
    return {numbers.at(0), numbers.at(1), numbers.at(2), numbers.at(3)};
}

} // namespace

RKSprayObject::RKSprayObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKDrawableObject(std::move(layer), std::move(selectionLayer))
{
}

RKSprayObject::~RKSprayObject() = default;

QString RKSprayObject::className() const
{
    return QStringLiteral("RKSprayObject");
}

bool RKSprayObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKSprayObject") || RKDrawableObject::isKindOfClass(className);
}

void RKSprayObject::setProperties(const QVariantMap &properties)
{
    // A key absent from the map reads as 0 and replaces the member's default. Without an opacity
    // the picture therefore becomes fully transparent, not opaque.
    mSprayType = properties.value(kSprayTypeKey).toInt();
    mNozzleSize = double(properties.value(kSprayNozzleSizeKey).toFloat());
    // A panel flow of 50 becomes 12.5 and is rounded up to 13, so any flow above 0 gives at least
    // 1.
    mFlowRate = double(std::ceil(properties.value(kSprayFlowRateKey).toFloat() * 0.25f));
    mSpreadRate = double(properties.value(kSpraySpreadRateKey).toFloat());
    mSprayOpacity = double(properties.value(kSprayOpacityKey).toFloat());
    mSprayColor = RKCommonStyles::colorFromVariant(properties.value(kSprayColorKey));
}

QString RKSprayObject::sprayImageNameForType(int type, const RandomSource &random)
{
    // A type outside the table falls back to the heart at index 3.
    const bool known = type >= 0 && type < int(std::size(kPictures));
    const SprayPictures &pictures = known ? kPictures[type] : kPictures[3];
    // A single picture uses up no random number, so the length of the random sequence depends on
    // the type.
    if (pictures.count == 0)
        return QString::fromLatin1(pictures.name);
    // Type 7 has four flowers: a draw of 0.6 gives 1 + floor(2.4) = 3, hence "Flower_3.png".
    return numbered(pictures.name, 1 + int(std::floor(pictures.count * draw(random))));
}

void RKSprayObject::sprayImageAtPoint(const QString &name, QPointF point, const RandomSource &random)
{
    mSprayImageName = name;
    // A name that is not in the table leaves a null image; the object keeps its name and square
    // but draws nothing.
    mDrawingImage = isSprayPicture(name) ? GetCGImageNamed(name) : QImage();
    const int step = int(std::floor(4 * draw(random)));
    // With a nozzle size of 50 and a draw of 0.6, step is 2 and the side 50 - 10 = 40; around
    // (100, 100) the square starts at (80, 80). The side is cut to a whole number, so a very small
    // nozzle can reach 0, which the creator then refuses.
    const double side = std::trunc(mNozzleSize - step * mNozzleSize / 10.0);
    setImageRect(QRectF(point.x() - side / 2.0, point.y() - side / 2.0, side, side));
}

void RKSprayObject::setImageRect(const QRectF &rect)
{
    // Marked before and after the change, because bounds() follows mImageSprayRect: the first call
    // covers the area being left, the second the area being entered.
    updateDirtyRect();
    mImageSprayRect = rect;
    updateDirtyRect();
}

platform::BezierPath RKSprayObject::transformedPath() const
{
    return platform::BezierPath::bezierPathWithRect(mImageSprayRect);
}

void RKSprayObject::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    if (mDrawingImage.isNull())
        return;
    // The alpha is set on the shared context, so it is saved and restored to keep it from
    // affecting whatever is drawn next. The spray colour takes no part in drawing.
    context.saveGraphicsState();
    context.setAlpha(mSprayOpacity);
    context.drawImage(mDrawingImage, mImageSprayRect);
    context.restoreGraphicsState();
}

const RKPropertyTable<RKSprayObject> &RKSprayObject::styleProperties()
{
    using Table = RKPropertyTable<RKSprayObject>;
    using Stored = RKStoredProperties::Stored;
    using Self = RKSprayObject;
    namespace Form = RKStoredForms;
    // What the spray tool hands each sprayed picture; the flow rate is the one the picture was sprayed
    // with, not the panel's.
    static const Table table{
        {
            Table::property<int32_t>(
                QStringLiteral("sprayType"), [](const Self &o) { return o.mSprayType; },
                [](Self &o, int32_t v) { o.mSprayType = v; }, false, kSprayTypeKey),
            Table::property<double>(
                QStringLiteral("nozzleSize"), [](const Self &o) { return o.mNozzleSize; },
                [](Self &o, double v) { o.mNozzleSize = v; }, false, kSprayNozzleSizeKey),
            Table::property<double>(
                QStringLiteral("flowRate"), [](const Self &o) { return o.mFlowRate; },
                [](Self &o, double v) { o.mFlowRate = v; }, false, kSprayFlowRateKey),
            Table::property<double>(
                QStringLiteral("spreadRate"), [](const Self &o) { return o.mSpreadRate; },
                [](Self &o, double v) { o.mSpreadRate = v; }, false, kSpraySpreadRateKey),
            Table::property<double>(
                QStringLiteral("sprayOpacity"), [](const Self &o) { return o.mSprayOpacity; },
                [](Self &o, double v) { o.mSprayOpacity = v; }, false, kSprayOpacityKey),
            Table::property<std::optional<platform::Color>>(
                QStringLiteral("sprayColor"), [](const Self &o) { return o.mSprayColor; },
                [](Self &o, std::optional<platform::Color> v) { o.mSprayColor = v; }, false, kSprayColorKey),
        },
        {},
        {
            Stored{QStringLiteral("sprayType"), kSprayTypeKey, kSprayTypeKey, Form::smallInteger},
            Stored{QStringLiteral("nozzleSize"), kSprayNozzleSizeKey, kSprayNozzleSizeKey,
                   Form::fixedReadAsNumber},
            Stored{QStringLiteral("flowRate"), kSprayFlowRateKey, kSprayFlowRateKey, Form::fixedReadAsNumber},
            Stored{QStringLiteral("spreadRate"), kSpraySpreadRateKey, kSpraySpreadRateKey,
                   Form::fixedReadAsNumber},
            Stored{QStringLiteral("sprayOpacity"), kSprayOpacityKey, kSprayOpacityKey,
                   Form::fixedReadAsNumber},
            Stored{QStringLiteral("sprayColor"), kSprayColorKey, kSprayColorKey, Form::colourOrBlack},
        }};
    // Built on the first call and shared by all pictures. A new style value needs an accessor
    // entry to be read and a stored entry to be written, and setAttributes must copy it back as
    // well.
    return table;
}

void RKSprayObject::serializeWithObject(RKXmlWriter &writer) const
{
    writer.startElement(kAnnotationProperty);
    // The stored entries decide which attributes are written; the lambda supplies each value from
    // this object's accessors.
    styleProperties().stored().writeAttributes(writer, [this](const QString &key) {
        return styleProperties().value(*this, key).value_or(QVariant());
    });
    writer.setStringAttribute(kSprayRectKey, rectString(mImageSprayRect));
    // The chosen image has to be saved by name: for a numbered type the type alone would not tell
    // which picture was drawn.
    writer.setStringAttribute(kSprayImageNameKey, mSprayImageName);
    writer.endElement();
}

void RKSprayObject::setAttributes(const platform::XmlAttributes &attributes)
{
    const QVariantMap stored = styleProperties().stored().readAttributes(attributes);
    mSprayType = stored.value(kSprayTypeKey).toInt();
    mNozzleSize = stored.value(kSprayNozzleSizeKey).toDouble();
    mSpreadRate = stored.value(kSpraySpreadRateKey).toDouble();
    mSprayOpacity = stored.value(kSprayOpacityKey).toDouble();
    // Taken as stored, not through setProperties, which would divide it by four again and turn a
    // saved 13 into 4.
    mFlowRate = stored.value(kSprayFlowRateKey).toDouble();
    mSprayColor = stored.value(kSprayColorKey).value<platform::Color>();
    mSprayImageName = attributes.value(kSprayImageNameKey);
    mDrawingImage = isSprayPicture(mSprayImageName) ? GetCGImageNamed(mSprayImageName) : QImage();
    // Comes last, so that the area is marked for redrawing once the image is in place.
    setImageRect(rectFromString(attributes.value(kSprayRectKey)));
}

void ravikRegisterRKSprayObject()
{
    // The creator is named by string, which must match the name that ravikRegisterRKSprayCreator
    // registers.
    RKAnnotationKind kind{QStringLiteral("RKSprayObject"), RKAnnotationRegistry::factoryOf<RKSprayObject>()};
    kind.creatorClassName = QStringLiteral("RKSprayCreator");
    kind.cursorName = QStringLiteral("Spr7");
    kind.creation = RKCreationStyle::Freehand;
    kind.panelClassName = QStringLiteral("RKSprayPropertiesHandler");
    RKAnnotationRegistry::registerKind(std::move(kind));
}
