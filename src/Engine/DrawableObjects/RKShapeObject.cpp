#include "Engine/DrawableObjects/RKShapeObject.h"

#include "Document/RKXmlWriter.h"
#include "Document/StringConvertor.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKFill.h"
#include "Engine/DrawableObjects/RKStroke.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/RKKnob.h"
#include "Engine/Tools/Geometry.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <algorithm>

RKShapeObject::RKShapeObject()
{
    initializeStyles();
}

RKShapeObject::RKShapeObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKCommonStyles(std::move(layer), std::move(selectionLayer))
{
    initializeStyles();
}

RKShapeObject::~RKShapeObject() = default;

QString RKShapeObject::className() const
{
    return QStringLiteral("RKShapeObject");
}

bool RKShapeObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKShapeObject") || RKCommonStyles::isKindOfClass(className);
}

void RKShapeObject::initializeShapeWithRect(const QRectF &rect)
{
    disableUndoRegistration();
    setSize(rect.size());
    moveToLocation(rect.center());
    rotateByAngle(0.0);
    initializeStyles();
    enableUndoRegistration();
}

void RKShapeObject::initializeStyles()
{
    mPhaseValue = 0.0;
    mFillImage = QImage();
    mDrawStyle = std::make_shared<RKStyle>();
    mShouldFillComposite = false;
}

void RKShapeObject::appendOutline(const platform::BezierPath &outline)
{
    mShapePath.appendBezierPath(outline);
    mShapePathBounds = mShapePath.bounds();
}

bool RKShapeObject::setPath(const platform::BezierPath &path)
{
    updateDirtyRect();
    mShapePath = path;
    mShapePathBounds = mShapePath.bounds();
    updateDirtyRect();
    return true;
}

void RKShapeObject::setShapeType(int32_t shapeType)
{
    if (mShapeType == shapeType)
        return;
    mShapeType = shapeType;
    didChangeValueForKey(QStringLiteral("shapeType"));
}

void RKShapeObject::setPhaseValue(double phase)
{
    mPhaseValue = phase;
    mDrawStyle->setPhaseValue(phase);
}

void RKShapeObject::setProperties(const QVariantMap &properties)
{
    loadProperties(properties);
}

void RKShapeObject::loadProperties(const QVariantMap &properties)
{
    setShapeType(int32_t(properties.value(kShapeTypeKey).toInt()));
    if (properties.contains(kFillStyleKey)) {
        mDrawStyle->addStyleToList(std::make_shared<RKFill>(this));
        setStyle(properties.value(kStyleKey).toLongLong());
        setFillStyle(properties.value(kFillStyleKey).toLongLong());
        if (fillStyle() == kImageFill && properties.contains(kFillImageKey))
            setImage(properties.value(kFillImageKey).value<QImage>());
        // A key left out is a value of nothing (no colour, width 0, style 0), not the shape's current one.
        setFillColor(colorFromVariant(properties.value(kSolidColorKey)));
        if (properties.contains(kFirstColorKey)) {
            setStartColor(colorFromVariant(properties.value(kFirstColorKey)));
            setEndColor(colorFromVariant(properties.value(kSecondColorKey)));
            setColorStopValue(properties.value(kColorMixtureRatioKey).toDouble());
        }
    }
    if (properties.contains(kStrokeKey)) {
        mDrawStyle->addStyleToList(std::make_shared<RKStroke>(this));
        setStrokeCheck(properties.value(kStrokeKey).toInt() != 0);
        setStrokeColor(colorFromVariant(properties.value(kStrokeColorKey)));
        setStrokeWidth(properties.value(kStrokeWidthKey).toDouble());
        setStrokeStyle(properties.value(kStrokeStyleKey).toLongLong());
    }
    if (properties.contains(kFillComposite))
        shouldFillComposite(properties.value(kFillComposite).toBool());
    setShadowCheck(properties.value(kShadowKey).toBool());
}

void RKShapeObject::setAsCanonicalPath(const platform::BezierPath &path)
{
    const QRectF rect = path.bounds();
    platform::BezierPath unit = path;
    moveToLocation(rect.center());
    setSize(rect.size());
    rotateByAngle(0.0);
    unit.transformUsingAffineTransform(Geometry::cannonicalTransformForPath(&path));
    setPath(unit);
    updateDirtyRect();
}

// Properties

void RKShapeObject::fillBasicProperties(QVariantMap &properties) const
{
    RKCommonStyles::fillBasicProperties(properties);
    properties.insert(kShapeTypeKey, mShapeType);
    properties.insert(kBezierPath, QVariant::fromValue(mShapePath));
}

void RKShapeObject::addBasicProperties(const QVariantMap &properties)
{
    RKCommonStyles::addBasicProperties(properties);
    if (properties.contains(kBezierPath))
        setPath(properties.value(kBezierPath).value<platform::BezierPath>());
    setProperties(properties);
    setObjectAngle(properties.value(kCommonStyle_Angle).toDouble());
}

const RKPropertyTable<RKShapeObject> &RKShapeObject::styleProperties()
{
    using Table = RKPropertyTable<RKShapeObject>;
    using Stored = RKStoredProperties::Stored;
    namespace Form = RKStoredForms;
    static const Table table{
        {Table::property<int32_t>(
            QStringLiteral("shapeType"), [](const RKShapeObject &o) { return o.shapeType(); },
            [](RKShapeObject &o, int32_t v) { o.setShapeType(v); }, true, kShapeTypeKey)},
        {QStringLiteral("style"), QStringLiteral("fillStyle"), QStringLiteral("fillColor"),
         QStringLiteral("startColor"), QStringLiteral("endColor"), QStringLiteral("colorStopValue"),
         QStringLiteral("strokeCheck"), QStringLiteral("strokeWidth"), QStringLiteral("strokeColor"),
         QStringLiteral("strokeStyle"), QStringLiteral("shadowCheck")},
        {
            Stored{QStringLiteral("shapeType"), kShape_Type, kShapeTypeKey, Form::integer},
            Stored{QStringLiteral("style"), kCommonStyle_Style, kStyleKey, Form::integer},
            Stored{QStringLiteral("fillStyle"), kCommonStyle_FillStyle, kFillStyleKey, Form::integer},
            Stored{QStringLiteral("startColor"), kCommonStyle_StartlColor, kFirstColorKey, Form::colour},
            Stored{QStringLiteral("endColor"), kCommonStyle_EndColor, kSecondColorKey, Form::colour},
            Stored{QStringLiteral("fillColor"), kCommonStyle_FillColor, kSolidColorKey, Form::colour},
            Stored{QStringLiteral("strokeColor"), kStrokeColorKey, kStrokeColorKey, Form::colour},
            // The colour stop has always been read back as a whole number.
            Stored{QStringLiteral("colorStopValue"), kCommonStyle_ColorStop, kColorMixtureRatioKey,
                   Form::numberReadWhole},
            Stored{QStringLiteral("objectAngle"), kCommonStyle_Angle, kCommonStyle_Angle, Form::number},
            Stored{QStringLiteral("strokeCheck"), kCommonStyle_Stroke, kStrokeKey, Form::flagReadWhole},
            Stored{QStringLiteral("strokeWidth"), kCommonStyle_Width, kStrokeWidthKey, Form::number},
            Stored{QStringLiteral("strokeStyle"), kStrokeStyleKey, kStrokeStyleKey, Form::integer},
            Stored{QStringLiteral("shadowCheck"), kCommonStyle_IsShadowSet, kShadowKey, Form::flag},
        }};
    return table;
}

QStringList RKShapeObject::bindableKeyPaths() const
{
    return RKCommonStyles::bindableKeyPaths() + styleProperties().bindableKeys();
}

std::optional<QVariant> RKShapeObject::styleValue(const QString &key) const
{
    if (const std::optional<QVariant> value = styleProperties().value(*this, key))
        return value;
    return RKCommonStyles::styleValue(key);
}

QString RKShapeObject::styleDefaultsKey(const QString &key) const
{
    if (const std::optional<QString> defaultsKey = styleProperties().defaultsKeyOf(key))
        return *defaultsKey;
    return RKCommonStyles::styleDefaultsKey(key);
}

bool RKShapeObject::setStyleValue(const QVariant &value, const QString &key)
{
    return styleProperties().setValue(*this, value, key) || RKCommonStyles::setStyleValue(value, key);
}

void RKShapeObject::addStyleValues(QVariantMap &style) const
{
    RKCommonStyles::addStyleValues(style);
    styleProperties().addValues(*this, style);
}

void RKShapeObject::restoreStyleValues(const QVariantMap &style)
{
    styleProperties().restoreValues(*this, style);
    RKCommonStyles::restoreStyleValues(style);
}

int64_t RKShapeObject::objectStyleTags() const
{
    const int64_t tags = kStyleTagFill | kStyleTagStrokeWidth | kStyleTagStrokeStyle | kStyleTagShadow;
    if (mShapeType == kShapePolygon || mShapeType == kShapeFreehand)
        return tags;
    return tags | kStyleTagText;
}

// Drawing

void RKShapeObject::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    if (!mShouldFillComposite) {
        drawShape(context, nullptr);
        return;
    }
    const platform::BezierPath path = transformedPath();
    context.saveGraphicsState();
    context.setBlendMode(platform::BlendMode::Copy);
    platform::BezierPath outline = path;
    outline.setLineWidth(1.0);
    context.setStrokeColor(platform::Color::colorWithCalibratedRed(0.51, 0.51, 0.51, 1.0));
    context.strokePath(outline);
    if (selectionState()) {
        outline.setLineDash({4.0, 4.0}, mPhaseValue);
        context.setStrokeColor(platform::Color::blackColor());
        context.strokePath(outline);
    }
    context.setFillColor(platform::Color::clearColor());
    context.fillPath(path);
    mDrawStyle->drawPath(path, context);
    context.restoreGraphicsState();
}

void RKShapeObject::drawInRect(const QRectF &, const QTransform &transformation,
                               platform::GraphicsContext &context)
{
    drawShape(context, &transformation);
}

bool RKShapeObject::hasOpaqueColors() const
{
    for (const std::optional<platform::Color> &color :
         {fillColor(), startColor(), endColor(), strokeColor()}) {
        if (color && color->alphaComponent() < 1.0)
            return false;
    }
    return true;
}

void RKShapeObject::drawShape(platform::GraphicsContext &context, const QTransform *transformation)
{
    const platform::BezierPath path = transformedPath();
    context.saveGraphicsState();
    drawShadowToPath(context);
    context.clipToRect(bounds());
    // Opaque fill and stroke of normal blending look the same drawn straight in a plainly compositing
    // context as through a layer of their own.
    const bool layered = !(context.compositesPlainly() && hasOpaqueColors());
    if (layered)
        context.beginTransparencyLayer(bounds());
    if (transformation)
        mDrawStyle->drawPath(path, *transformation, context);
    else
        mDrawStyle->drawPath(path, context);
    if (layered)
        context.endTransparencyLayer();
    context.restoreGraphicsState();
}

void RKShapeObject::drawContentForHitBitmap(platform::GraphicsContext &context) const
{
    platform::BezierPath path = transformedPath();
    context.setFillColor(platform::Color::blackColor());
    context.setStrokeColor(platform::Color::blackColor());
    context.fillPath(path);
    path.setLineWidth(strokeWidth());
    context.strokePath(path);
}

QRectF RKShapeObject::boundsWithoutSelection() const
{
    if (mShapePath.isEmpty())
        return QRectF(0, 0, 0, 0);
    platform::BezierPath path = transformedPath();
    return addExtraShadowSpaceOccupiedForBounds(mDrawStyle->addExtraSpaceOccupiedForPath(path));
}

QRectF RKShapeObject::hitReach() const
{
    // The bounds hold the knobs; the outline lies inside its transformed bounding box, whose corners are
    // cheap next to the curves' extremes; the frame holds the rotation zones.
    if (mShapePath.isEmpty())
        return RKCommonStyles::hitReach();
    return bounds().united(transform().mapRect(mShapePathBounds.united(unitRectAtOrigin())));
}

QRectF RKShapeObject::bounds() const
{
    if (mShapePath.isEmpty())
        return QRectF(0, 0, 0, 0);
    const QSizeF text = extraSpaceForTextShadow();
    const QSizeF knob = selectionKnob()->knobSize();
    const QSizeF style = mDrawStyle->extraSpaceNeeded();
    const double dx = std::max({text.width(), knob.width(), style.width()});
    const double dy = std::max({text.height(), knob.height(), style.height()});
    return knobBounds().adjusted(-dx, -dy, dx, dy);
}

// XML

void RKShapeObject::writeStyleAttributes(RKXmlWriter &writer) const
{
    styleProperties().stored().writeAttributes(writer, styleValueOf());
}

void RKShapeObject::serializeWithObject(RKXmlWriter &writer) const
{
    writer.startElement(kAnnotationProperty);
    RKDrawableObject::serializeWithObject(writer);
    writeStyleAttributes(writer);
    writeBezierpathElement(mShapePath, writer);
    writeShadowProperty(writer);
    writer.endElement();
}

void RKShapeObject::setAttributes(const platform::XmlAttributes &attributes)
{
    QVariantMap properties = styleProperties().stored().readAttributes(attributes);
    setObjectAngle(properties.take(kCommonStyle_Angle).toDouble());
    RKCommonStyles::setAttributes(attributes);
    loadProperties(properties);
}

void ravikRegisterRKShapeObject()
{
    // The shape tool makes shapes that hold a text; plain shapes come from captures and stored documents.
    RKAnnotationKind kind{QStringLiteral("RKShapeObject"), RKAnnotationRegistry::factoryOf<RKShapeObject>()};
    kind.panelClassName = QStringLiteral("RKShapePropertiesHandler");
    kind.capabilities.resizesInItsFrame = true;
    kind.capabilities.strokeMayBeSwitchedOff = true;
    RKAnnotationRegistry::registerKind(std::move(kind));
}
