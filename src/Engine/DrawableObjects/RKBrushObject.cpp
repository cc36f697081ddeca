#include "Engine/DrawableObjects/RKBrushObject.h"

#include "Document/RKBezierPathConvertor.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/Brush/CurveFit/CurveFit.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKFill.h"
#include "Engine/DrawableObjects/RKStroke.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Engine/RKKnob.h"
#include "Engine/Tools/Geometry.h"
#include "Platform/Foundation/XmlParser.h"
#include "Platform/Graphics/GraphicsContext.h"

namespace {

// How closely the smoothed centre line follows the mouse.
constexpr double kBrushFitError = 1.0;
// The selection outline's knob, and the room a selected stroke adds around itself.
constexpr double kSelectionKnobSide = 2.0;
constexpr double kSelectionRoom = 3.0;

} // namespace

RKBrushObject::RKBrushObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKCommonStyles(std::move(layer), std::move(selectionLayer))
{
    initializeStyles();
}

RKBrushObject::~RKBrushObject() = default;

QString RKBrushObject::className() const
{
    return QStringLiteral("RKBrushObject");
}

bool RKBrushObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKBrushObject") || RKCommonStyles::isKindOfClass(className);
}

void RKBrushObject::initializeStyles()
{
    mDrawStyle = std::make_shared<RKStyle>();
}

void RKBrushObject::setProperties(const QVariantMap &properties)
{
    auto stroke = std::make_shared<RKStroke>(this);
    stroke->setLineJoinStyle(1);
    stroke->setCapStyle(1);
    mDrawStyle->addStyleToList(stroke);
    setBrushProperties(properties);
}

void RKBrushObject::setBrushProperties(const QVariantMap &properties)
{
    setStrokeCheck(true);
    setStrokeColor(colorFromVariant(properties.value(kSolidColorKey)));
    setStrokeWidth(double(properties.value(kStrokeWidthKey).toFloat()));
    setShadowCheck(properties.value(kShadowKey).toBool());
}

void RKBrushObject::moveToInitialPoint(QPointF point)
{
    platform::BezierPath path = bezierPath();
    path.moveToPoint(point);
    mBrushPath = path;
    mPreviousPoint = point;
    updateDirtyRect();
}

void RKBrushObject::moveToCurrentPoint(QPointF point)
{
    if (!mBrushPath)
        mBrushPath = platform::BezierPath();
    mBrushPath->lineToPoint(point);
    updateBrushSegmentFromPoint(mPreviousPoint, point);
    mPreviousPoint = point;
}

void RKBrushObject::updateBrushSegmentFromPoint(QPointF from, QPointF to)
{
    const QSizeF room = mDrawStyle->extraSpaceNeeded();
    const QRectF rect = QRectF(from, QSizeF(1, 1))
                            .united(QRectF(to, QSizeF(1, 1)))
                            .adjusted(-room.width(), -room.height(), room.width(), room.height());
    updateRect(rect);
}

void RKBrushObject::endBrushPathAtPoint(QPointF point)
{
    const platform::BezierPath polyline = bezierPath();
    platform::BezierPath base;
    if (polyline.elementCount() == 1) {
        base = polyline;
    } else {
        base = curveFitPath(polyline, kBrushFitError);
        // A last subpath of one move: the drawing form then adds no segment back to the start.
        base.moveToPoint(point);
    }
    base.closePath();
    setBasePath(base);
    const platform::BezierPath outline = outlineOfPath(base, strokeWidth());
    updateDirtyRect();
    mBrushPath = outline;
    useFillStyle();
    updateDirtyRect();
}

void RKBrushObject::useFillStyle()
{
    mDrawStyle->removeStyles();
    mDrawStyle->addStyleToList(std::make_shared<RKFill>(this));
    setStyle(1);
    setFillStyle(kSolidFill);
    setFillColor(strokeColor());
}

platform::BezierPath RKBrushObject::outlineOfPath(const platform::BezierPath &basePath, double width)
{
    platform::BezierPath centre = basePath;
    centre.setLineCapStyle(platform::LineCapStyle::Round);
    centre.setLineJoinStyle(platform::LineJoinStyle::Round);
    centre.setLineWidth(width);
    return Geometry::strokedPath(centre);
}

platform::BezierPath RKBrushObject::bezierPath() const
{
    return mBrushPath.value_or(platform::BezierPath());
}

bool RKBrushObject::setPath(const platform::BezierPath &path)
{
    mBrushPath = path;
    return true;
}

void RKBrushObject::setBasePath(const platform::BezierPath &path)
{
    platform::BezierPath base = path;
    base.setLineCapStyle(platform::LineCapStyle::Round);
    base.setLineJoinStyle(platform::LineJoinStyle::Round);
    mBasePath = base;
}

void RKBrushObject::setStrokeWidth(double width)
{
    updateDirtyRect();
    if (!basePath().isEmpty())
        mBrushPath = outlineOfPath(basePath(), width);
    RKCommonStyles::setStrokeWidth(width);
}

void RKBrushObject::moveBy(QPointF delta)
{
    updateDirtyRect();
    const platform::BezierPath outline = bezierPath();
    const platform::BezierPath base = basePath();
    registerUndo([this, outline, base] { undoPathLocation(outline, base); });
    const QTransform move = QTransform::fromTranslate(delta.x(), delta.y());
    mBrushPath = outline.transformed(move);
    setBasePath(base.transformed(move));
    updateDirtyRect();
}

void RKBrushObject::undoPathLocation(const platform::BezierPath &outline, const platform::BezierPath &base)
{
    updateDirtyRect();
    const platform::BezierPath currentOutline = bezierPath();
    const platform::BezierPath currentBase = basePath();
    registerUndo([this, currentOutline, currentBase] { undoPathLocation(currentOutline, currentBase); });
    setBasePath(base);
    mBrushPath = outline;
    updateDirtyRect();
}

void RKBrushObject::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    context.saveGraphicsState();
    drawShadowToPath(context);
    platform::BezierPath shown = bezierPath();
    shown.setLineCapStyle(platform::LineCapStyle::Round);
    shown.setLineJoinStyle(platform::LineJoinStyle::Round);
    mDrawStyle->drawPath(shown, context);
    context.restoreGraphicsState();
}

void RKBrushObject::drawSelectedState(platform::GraphicsContext &context)
{
    if (!selectionState())
        return;
    RKKnob knob(QSizeF(kSelectionKnobSide, kSelectionKnobSide));
    knob.setZoomFactor(zoomFactor());
    knob.setSelectionForPath(context, bezierPath());
    if (const std::optional<platform::Color> colour = fillColor()) {
        context.saveGraphicsState();
        context.setFillColor(*colour);
        context.fillPath(bezierPath());
        context.restoreGraphicsState();
    }
}

QRectF RKBrushObject::bounds() const
{
    const platform::BezierPath shown = bezierPath();
    if (shown.isEmpty())
        return QRectF(0, 0, 0, 0);
    const QSizeF room = mDrawStyle->extraSpaceNeeded();
    const double extra = selectionState() ? kSelectionRoom : 0.0;
    return shown.bounds().adjusted(-room.width() - extra, -room.height() - extra, room.width() + extra,
                                   room.height() + extra);
}

QRectF RKBrushObject::boundsWithoutSelection() const
{
    if (bezierPath().isEmpty())
        return QRectF(0, 0, 0, 0);
    return addExtraShadowSpaceOccupiedForBounds(outlineOfPath(basePath(), strokeWidth()).bounds());
}

int32_t RKBrushObject::hitTest(QPointF point) const
{
    return pointHitsPath(point) ? kHitBody : kHitNone;
}

QRectF RKBrushObject::hitReach() const
{
    // The hit bitmap strokes one unit wider than the brush on each side.
    return bounds().adjusted(-2, -2, 2, 2);
}

void RKBrushObject::drawContentForHitBitmap(platform::GraphicsContext &context) const
{
    platform::BezierPath centre = basePath();
    centre.setLineWidth(strokeWidth() + 2.0);
    context.setStrokeColor(platform::Color::blackColor());
    context.strokePath(centre);
}

QCursor RKBrushObject::cursorAtPoint(QPointF point) const
{
    return pointHitsPath(point) ? QCursor(Qt::OpenHandCursor) : QCursor(Qt::ArrowCursor);
}

int64_t RKBrushObject::objectStyleTags() const
{
    return kStyleTagStrokeWidth | kStyleTagShadow;
}

const RKPropertyTable<RKBrushObject> &RKBrushObject::styleProperties()
{
    using Table = RKPropertyTable<RKBrushObject>;
    using Stored = RKStoredProperties::Stored;
    namespace Form = RKStoredForms;
    // A brush stroke is an outline filled with the brush colour; its width is the brush size.
    static const Table table{
        {},
        {QStringLiteral("strokeWidth"), QStringLiteral("fillColor"), QStringLiteral("shadowCheck")},
        {
            Stored{QStringLiteral("fillColor"), kBrushColorKey, kSolidColorKey, Form::colour},
            Stored{QStringLiteral("strokeWidth"), kBrushSizeKey, kStrokeWidthKey, Form::number},
            Stored{QStringLiteral("shadowCheck"), kShadowKey, kShadowKey, Form::flagReadWholeAsBool},
        }};
    return table;
}

QStringList RKBrushObject::bindableKeyPaths() const
{
    return RKCommonStyles::bindableKeyPaths() + styleProperties().bindableKeys();
}

void RKBrushObject::fillBasicProperties(QVariantMap &properties) const
{
    fillShadowProperties(properties);
    if (!toolId().isEmpty())
        properties.insert(kToolId, toolId());
    properties.insert(kBezierPath, QVariant::fromValue(bezierPath()));
    properties.insert(kBasePathKey, QVariant::fromValue(basePath()));
    properties.insert(kSolidColorKey, variantFromColor(fillColor()));
    properties.insert(kStrokeWidthKey, float(strokeWidth()));
    properties.insert(kShadowKey, shadowCheck());
    properties.insert(kDrawStyleKey, QVariant::fromValue(mDrawStyle));
    properties.insert(kZoomFactor, float(zoomFactor()));
}

void RKBrushObject::addBasicProperties(const QVariantMap &properties)
{
    if (properties.contains(kToolId))
        setToolId(properties.value(kToolId).toString());
    setPath(properties.value(kBezierPath).value<platform::BezierPath>());
    setBasePath(properties.value(kBasePathKey).value<platform::BezierPath>());
    setBrushProperties(properties);
    setShadowProperties(properties);
    if (const auto style = properties.value(kDrawStyleKey).value<std::shared_ptr<RKStyle>>()) {
        // Another stroke's list is copied, never shared: its steps draw with their own host's values.
        mDrawStyle = style == mDrawStyle ? style : style->copy();
        mDrawStyle->setHostObject(this);
    }
    setStyle(1);
    setFillStyle(kSolidFill);
    setFillColor(strokeColor());
    if (properties.contains(kZoomFactor))
        setZoomFactor(properties.value(kZoomFactor).toDouble());
}

void RKBrushObject::serializeWithObject(RKXmlWriter &writer) const
{
    writer.startElement(kAnnotationProperty);
    styleProperties().stored().writeAttributes(writer, styleValueOf());
    writer.setStringAttribute(kLockState, isLocked() ? QStringLiteral("1") : QStringLiteral("0"));
    writeBezierpathElement(bezierPath(), writer);
    writeShadowProperty(writer);
    writer.startElement(kBrushBasePathElem);
    writeBezierpathElement(basePath(), writer);
    writer.endElement();
    writer.endElement();
}

void RKBrushObject::startParsing(platform::XmlParser &parser, platform::XmlParserDelegate *parent)
{
    mBasePathDict.reset();
    mBasePathElements.clear();
    RKCommonStyles::startParsing(parser, parent);
}

void RKBrushObject::didStartElement(platform::XmlParser &parser, const QString &name,
                                    const platform::XmlAttributes &attributes)
{
    if (name == kBrushBasePathElem) {
        if (!mBasePathDict)
            mBasePathDict = QVariantMap();
        return;
    }
    if (mBasePathDict && name == kBezierPath) {
        mBasePathDict->insert(kElementCount, attributes.value(kElementCount));
        return;
    }
    if (mBasePathDict && name == kPathElements) {
        mBasePathElements.append(attributes);
        const QVariant count = mBasePathDict->value(kElementCount);
        if (mBasePathElements.size() != count.toString().toInt())
            return;
        platform::BezierPath path;
        RKBezierPathConvertor::loadPathWithElements(path, count, mBasePathElements);
        setBasePath(path);
        mBasePathDict.reset();
        mBasePathElements.clear();
        return;
    }
    RKCommonStyles::didStartElement(parser, name, attributes);
}

void RKBrushObject::setAttributes(const platform::XmlAttributes &attributes)
{
    const QVariantMap stored = styleProperties().stored().readAttributes(attributes);
    setStrokeCheck(true);
    // The brush colour is taken as the outline's colour and becomes the fill with the fill style below.
    setStrokeColor(stored.value(kSolidColorKey).value<platform::Color>());
    RKCommonStyles::setStrokeWidth(stored.value(kStrokeWidthKey).toDouble());
    setShadowCheck(stored.value(kShadowKey).toBool());
    useFillStyle();
    setLockState(boolValue(attributes.value(kLockState)));
    updateDirtyRect();
}

void ravikRegisterRKBrushObject()
{
    RKAnnotationKind kind{QStringLiteral("RKBrushObject"), RKAnnotationRegistry::factoryOf<RKBrushObject>()};
    kind.creatorClassName = QStringLiteral("RKBrushCreator");
    kind.cursorName = QStringLiteral("Brush_Cursor");
    kind.creation = RKCreationStyle::Freehand;
    kind.panelClassName = QStringLiteral("RKBrushPropertiesHandler");
    // A stroke drawn by hand keeps its direction, draws its own selection, and keeps its colour as its
    // fill.
    kind.capabilities.flips = false;
    kind.capabilities.drawsItsOwnSelection = true;
    kind.capabilities.strokeColourProperty = QStringLiteral("fillColor");
    RKAnnotationRegistry::registerKind(std::move(kind));
}
