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

const QString kSprayRectKey = QStringLiteral("SprayRect");
const QString kSprayImageNameKey = QStringLiteral("SprayImageName");

// The pictures of each type: a single picture, or a numbered set "Name_%d.png" of that many.
struct SprayPictures {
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
    return random ? random() : QRandomGenerator::global()->generateDouble();
}

// Only the program's own spray pictures are looked up: a name read from a document never reaches the
// image cache as a path of its choosing.
QString numbered(const char *pattern, int number)
{
    return QString::fromLatin1(pattern).replace(QStringLiteral("%d"), QString::number(number));
}

bool isSprayPicture(const QString &name)
{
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
    return QStringLiteral("{%1, %2}")
        .arg(GeometryStrings::stringFromPoint(rect.topLeft()), GeometryStrings::stringFromSize(rect.size()));
}

QRectF rectFromString(const QString &text)
{
    const QList<double> numbers = GeometryStrings::scanNumbers(text, 4);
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
    mSprayType = properties.value(kSprayTypeKey).toInt();
    mNozzleSize = double(properties.value(kSprayNozzleSizeKey).toFloat());
    mFlowRate = double(std::ceil(properties.value(kSprayFlowRateKey).toFloat() * 0.25f));
    mSpreadRate = double(properties.value(kSpraySpreadRateKey).toFloat());
    mSprayOpacity = double(properties.value(kSprayOpacityKey).toFloat());
    mSprayColor = RKCommonStyles::colorFromVariant(properties.value(kSprayColorKey));
}

QString RKSprayObject::sprayImageNameForType(int type, const RandomSource &random)
{
    const bool known = type >= 0 && type < int(std::size(kPictures));
    const SprayPictures &pictures = known ? kPictures[type] : kPictures[3];
    if (pictures.count == 0)
        return QString::fromLatin1(pictures.name);
    return numbered(pictures.name, 1 + int(std::floor(pictures.count * draw(random))));
}

void RKSprayObject::sprayImageAtPoint(const QString &name, QPointF point, const RandomSource &random)
{
    mSprayImageName = name;
    mDrawingImage = isSprayPicture(name) ? GetCGImageNamed(name) : QImage();
    const int step = int(std::floor(4 * draw(random)));
    const double side = std::trunc(mNozzleSize - step * mNozzleSize / 10.0);
    setImageRect(QRectF(point.x() - side / 2.0, point.y() - side / 2.0, side, side));
}

void RKSprayObject::setImageRect(const QRectF &rect)
{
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
    context.saveGraphicsState();
    context.setAlpha(mSprayOpacity);
    context.drawImage(mDrawingImage, mImageSprayRect);
    context.restoreGraphicsState();
}

void RKSprayObject::serializeWithObject(RKXmlWriter &writer) const
{
    const auto fixed = [](double value) { return QString::asprintf("%f", value); };
    writer.startElement(kAnnotationProperty);
    writer.setStringAttribute(kSprayTypeKey, QString::number(mSprayType));
    writer.setStringAttribute(kSprayNozzleSizeKey, fixed(mNozzleSize));
    writer.setStringAttribute(kSprayFlowRateKey, fixed(mFlowRate));
    writer.setStringAttribute(kSpraySpreadRateKey, fixed(mSpreadRate));
    writer.setStringAttribute(kSprayOpacityKey, fixed(mSprayOpacity));
    writer.setStringAttribute(kSprayColorKey, RKCommonStyles::colorString(
                                                  mSprayColor ? mSprayColor : platform::Color::blackColor()));
    writer.setStringAttribute(kSprayRectKey, rectString(mImageSprayRect));
    writer.setStringAttribute(kSprayImageNameKey, mSprayImageName);
    writer.endElement();
}

void RKSprayObject::setAttributes(const platform::XmlAttributes &attributes)
{
    mSprayType = int(integerValue(attributes.value(kSprayTypeKey)));
    mNozzleSize = double(float(floatValue(attributes.value(kSprayNozzleSizeKey))));
    mSpreadRate = double(float(floatValue(attributes.value(kSpraySpreadRateKey))));
    mSprayOpacity = double(float(floatValue(attributes.value(kSprayOpacityKey))));
    mFlowRate = double(float(floatValue(attributes.value(kSprayFlowRateKey))));
    mSprayColor = RKCommonStyles::colorFromAttribute(attributes, kSprayColorKey);
    mSprayImageName = attributes.value(kSprayImageNameKey);
    mDrawingImage = isSprayPicture(mSprayImageName) ? GetCGImageNamed(mSprayImageName) : QImage();
    setImageRect(rectFromString(attributes.value(kSprayRectKey)));
}

void ravikRegisterRKSprayObject()
{
    RKAnnotationKind kind{QStringLiteral("RKSprayObject"), RKAnnotationRegistry::factoryOf<RKSprayObject>()};
    kind.creatorClassName = QStringLiteral("RKSprayCreator");
    kind.cursorName = QStringLiteral("Spr7");
    kind.creation = RKCreationStyle::Freehand;
    kind.panelClassName = QStringLiteral("RKSprayPropertiesHandler");
    RKAnnotationRegistry::registerKind(std::move(kind));
}
