#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"

#include "Document/GeometryStrings.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/Arrows/ArrowHeadMetrics.h"
#include "Engine/DrawableObjects/Arrows/DKArrowStroke.h"
#include "Engine/DrawableObjects/Arrows/DKLineDash.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKCorneredLine.h"
#include "Engine/DrawableObjects/RKStraightLine.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Platform/Graphics/GraphicsContext.h"

namespace {

const QString kArrowTypeKeyPath = QStringLiteral("arrowType");
const QString kDoubleEndKeyPath = QStringLiteral("doubleEndArrowCheck");
// The body's properties that the arrow answers with and that panels bind to.
const QStringList kBodyShadowKeys = {QStringLiteral("shadowCheck"),      QStringLiteral("shadowColor"),
                                     QStringLiteral("shadowOpacity"),    QStringLiteral("shadowBlurRadius"),
                                     QStringLiteral("horizontalOffset"), QStringLiteral("verticalOffset")};

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

RKStraightArrow::RKStraightArrow(std::shared_ptr<RKBaseLayer> layer,
                                 std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKCommonStyles(std::move(layer), std::move(selectionLayer))
{
}

RKStraightArrow::~RKStraightArrow()
{
    stopObservingBody();
}

std::shared_ptr<RKStraightArrow>
RKStraightArrow::initStraightArrowWithLayer(std::shared_ptr<RKBaseLayer> layer,
                                            std::shared_ptr<RKBaseLayer> selectionLayer)
{
    return std::make_shared<RKStraightArrow>(std::move(layer), std::move(selectionLayer));
}

QString RKStraightArrow::className() const
{
    return QStringLiteral("RKStraightArrow");
}

bool RKStraightArrow::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKStraightArrow") || RKCommonStyles::isKindOfClass(className);
}

std::shared_ptr<DKArrowStroke> RKStraightArrow::arrowStroke() const
{
    if (!mArrowBody || mArrowBody->getStyleObject()->getStyleList().isEmpty())
        return nullptr;
    return std::dynamic_pointer_cast<DKArrowStroke>(mArrowBody->getStyleObject()->getStyleList().first());
}

void RKStraightArrow::setProperties(const QVariantMap &properties)
{
    setArrowType(properties.value(kArrowKey).toInt());
    // A body kept from before (its kind unchanged) already has its head.
    if (mArrowBody && !arrowStroke())
        mArrowBody->addStyleToList(std::make_shared<DKArrowStroke>(this));
    setDoubleEndArrowCheck(properties.value(kDoubleEndedKey).toBool());
    if (auto stroke = arrowStroke())
        stroke->setArrowHeadAtEnd(ArrowHeadMetrics::kStandardHead);
    setStrokeColor(colorFromVariant(properties.value(kStrokeColorKey)));
    setStrokeWidth(double(properties.value(kStrokeWidthKey).toFloat()));
    setStrokeStyle(properties.value(kStrokeStyleKey).toLongLong());
    setStrokeCheck(true);
    setShadowCheck(properties.value(kShadowKey).toBool());
}

void RKStraightArrow::setArrowType(int32_t arrowType)
{
    // The same kind again (a panel bound to the new arrow tells it its kind) keeps the drawn body: a new
    // one would have no length, and the arrow would vanish.
    if (mArrowBody && arrowType == mArrowType)
        return;
    mArrowType = arrowType;
    const bool newBody = arrowType >= kStraightArrowType && arrowType <= kPolylineArrowType;
    if (newBody)
        stopObservingBody();
    switch (arrowType) {
    case kStraightArrowType:
        mArrowBody = RKStraightLine::initLineInLayer(layer(), selectionLayer());
        mArrowBody->setLineType(kStraightLineType);
        break;
    case kCurvedArrowType:
        mArrowBody = RKCorneredLine::initRoundCorneredLineInLayer(layer(), selectionLayer());
        mArrowBody->setLineType(kRoundCorneredLineType);
        break;
    case kPolylineArrowType:
        mArrowBody = RKCorneredLine::initSharpCorneredLineInLayer(layer(), selectionLayer());
        mArrowBody->setLineType(kSharpCorneredLineType);
        break;
    default:
        break;
    }
    if (mArrowBody) {
        mArrowBody->setCurrentUndoManager(currentUndoManager());
        // A new body carries the arrow's tool id too, so the two never disagree.
        mArrowBody->setToolId(toolId());
    }
    if (newBody) {
        observeBody();
        // The new body's shadow is what the arrow now answers.
        for (const QString &key : kBodyShadowKeys)
            didChangeValueForKey(key);
    }
    didChangeValueForKey(kArrowTypeKeyPath);
}

void RKStraightArrow::setDoubleEndArrowCheck(bool doubleEnded)
{
    const bool old = mIsDoubleEnded;
    registerUndo([this, old] { setDoubleEndArrowCheck(old); });
    mIsDoubleEnded = doubleEnded;
    if (auto stroke = arrowStroke())
        stroke->setArrowHeadAtStart(doubleEnded ? ArrowHeadMetrics::kStandardHead
                                                : ArrowHeadMetrics::kNoHead);
    updateDirtyRect();
    didChangeValueForKey(kDoubleEndKeyPath);
}

void RKStraightArrow::setStrokeWidth(double width)
{
    RKCommonStyles::setStrokeWidth(width);
    if (auto stroke = arrowStroke())
        stroke->setWidth(width);
}

void RKStraightArrow::setToolId(const QString &toolId)
{
    RKCommonStyles::setToolId(toolId);
    if (mArrowBody)
        mArrowBody->setToolId(toolId);
}

void RKStraightArrow::setStrokeStyle(int64_t strokeStyle)
{
    if (auto stroke = arrowStroke()) {
        static const double kDashed[] = {5.0, 5.0};
        static const double kDotted[] = {0.5, 1.5};
        if (strokeStyle == kSolidStroke)
            stroke->setDash(DKLineDash::dashWithPattern(nullptr, 0));
        else if (strokeStyle == kDashedStroke)
            stroke->setDash(DKLineDash::dashWithPattern(kDashed, 2));
        else if (strokeStyle == kDottedStroke)
            stroke->setDash(DKLineDash::dashWithPattern(kDotted, 2));
    }
    RKCommonStyles::setStrokeStyle(strokeStyle);
}

const RKPropertyTable<RKStraightArrow> &RKStraightArrow::styleProperties()
{
    using Table = RKPropertyTable<RKStraightArrow>;
    using Stored = RKStoredProperties::Stored;
    namespace Form = RKStoredForms;
    static const Table table{
        {Table::property<int32_t>(
             kArrowTypeKeyPath, [](const RKStraightArrow &o) { return o.arrowType(); },
             [](RKStraightArrow &o, int32_t v) { o.setArrowType(v); }, true, kArrowKey),
         Table::property<bool>(
             kDoubleEndKeyPath, [](const RKStraightArrow &o) { return o.doubleEndArrowCheck(); },
             [](RKStraightArrow &o, bool v) { o.setDoubleEndArrowCheck(v); }, true, kDoubleEndedKey)},
        {QStringLiteral("strokeWidth"), QStringLiteral("strokeColor"), QStringLiteral("strokeStyle"),
         QStringLiteral("shadowCheck")},
        {
            Stored{kArrowTypeKeyPath, kArrowKey, kArrowKey, Form::integer},
            // An arrow without a stored colour keeps the one it has.
            Stored{QStringLiteral("strokeColor"), kStrokeColorKey, kStrokeColorKey, Form::colour, {}, true},
            // Stored widths have always been read back as whole numbers.
            Stored{QStringLiteral("strokeWidth"), kStrokeWidthKey, kStrokeWidthKey,
                   Form::numberReadWholeAsFloat},
            Stored{QStringLiteral("strokeStyle"), kStrokeStyleKey, kStrokeStyleKey, Form::integer},
            Stored{QStringLiteral("shadowCheck"), kShadowKey, kShadowKey, Form::flagReadLeniently},
            Stored{kDoubleEndKeyPath, kDoubleEndedKey, kDoubleEndedKey, Form::flagReadLeniently},
        }};
    return table;
}

QStringList RKStraightArrow::bindableKeyPaths() const
{
    return RKCommonStyles::bindableKeyPaths() + styleProperties().bindableKeys();
}

std::optional<QVariant> RKStraightArrow::styleValue(const QString &key) const
{
    if (const std::optional<QVariant> value = styleProperties().value(*this, key))
        return value;
    return RKCommonStyles::styleValue(key);
}

QString RKStraightArrow::styleDefaultsKey(const QString &key) const
{
    if (const std::optional<QString> defaultsKey = styleProperties().defaultsKeyOf(key))
        return *defaultsKey;
    return RKCommonStyles::styleDefaultsKey(key);
}

bool RKStraightArrow::setStyleValue(const QVariant &value, const QString &key)
{
    return styleProperties().setValue(*this, value, key) || RKCommonStyles::setStyleValue(value, key);
}

void RKStraightArrow::addStyleValues(QVariantMap &style) const
{
    RKCommonStyles::addStyleValues(style);
    styleProperties().addValues(*this, style);
}

void RKStraightArrow::restoreStyleValues(const QVariantMap &style)
{
    styleProperties().restoreValues(*this, style);
    RKCommonStyles::restoreStyleValues(style);
}

int64_t RKStraightArrow::objectStyleTags() const
{
    const int64_t body = mArrowBody ? mArrowBody->objectStyleTags()
                                    : (kStyleTagStrokeWidth | kStyleTagStrokeStyle | kStyleTagShadow);
    return body | kStyleTagDoubleEnded;
}

void RKStraightArrow::observeBody()
{
    for (const QString &key : kBodyShadowKeys)
        mBodyObservers.append(
            mArrowBody->addObserver(key, [this, key](const QVariant &) { didChangeValueForKey(key); }));
}

void RKStraightArrow::stopObservingBody()
{
    if (mArrowBody) {
        for (const auto token : std::as_const(mBodyObservers))
            mArrowBody->removeObserver(token);
    }
    mBodyObservers.clear();
}

// Handed to the body.

void RKStraightArrow::flipHorizontal()
{
    if (mArrowBody)
        mArrowBody->flipHorizontal();
}

void RKStraightArrow::flipVertical()
{
    if (mArrowBody)
        mArrowBody->flipVertical();
}

bool RKStraightArrow::setPath(const platform::BezierPath &path)
{
    return mArrowBody && mArrowBody->setPath(path);
}

void RKStraightArrow::setLockState(bool locked)
{
    if (mArrowBody)
        mArrowBody->setLockState(locked);
}

void RKStraightArrow::initialLineCreation()
{
    if (mArrowBody)
        mArrowBody->initialLineCreation();
}

void RKStraightArrow::continueLineCreation()
{
    if (mArrowBody)
        mArrowBody->continueLineCreation();
}

platform::BezierPath RKStraightArrow::updatePath(const platform::BezierPath &path)
{
    return mArrowBody ? mArrowBody->updatePath(path) : path;
}

QRectF RKStraightArrow::bounds() const
{
    return mArrowBody ? mArrowBody->bounds() : QRectF(0, 0, 0, 0);
}

QRectF RKStraightArrow::boundsWithoutSelection() const
{
    return mArrowBody ? mArrowBody->boundsWithoutSelection() : QRectF(0, 0, 0, 0);
}

void RKStraightArrow::moveToLocation(QPointF location)
{
    if (mArrowBody)
        mArrowBody->moveToLocation(location);
}

void RKStraightArrow::moveBy(QPointF delta)
{
    if (mArrowBody)
        mArrowBody->moveBy(delta);
}

void RKStraightArrow::rotateByAngle(double angle)
{
    if (mArrowBody)
        mArrowBody->rotateByAngle(angle);
}

void RKStraightArrow::setSize(QSizeF size)
{
    if (size.width() == 0.0)
        size.setWidth(1.0);
    if (size.height() == 0.0)
        size.setHeight(1.0);
    if (mArrowBody)
        mArrowBody->setSize(size);
}

void RKStraightArrow::setSelectionState(bool selected)
{
    if (mArrowBody)
        mArrowBody->setSelectionState(selected);
}

bool RKStraightArrow::selectionState() const
{
    return mArrowBody && mArrowBody->selectionState();
}

void RKStraightArrow::drawInRect(const QRectF &rect, platform::GraphicsContext &context)
{
    if (mArrowBody)
        mArrowBody->drawInRect(rect, context);
}

void RKStraightArrow::drawSelectedState(platform::GraphicsContext &context)
{
    if (mArrowBody)
        mArrowBody->drawSelectedState(context);
}

void RKStraightArrow::updateDirtyRect()
{
    if (mArrowBody && !isReading())
        mArrowBody->updateDirtyRect();
}

void RKStraightArrow::reshapePath()
{
    if (mArrowBody)
        mArrowBody->reshapePath();
}

platform::BezierPath RKStraightArrow::bezierPath() const
{
    return mArrowBody ? mArrowBody->bezierPath() : platform::BezierPath();
}

platform::BezierPath RKStraightArrow::transformedPath() const
{
    return mArrowBody ? mArrowBody->transformedPath() : platform::BezierPath();
}

QTransform RKStraightArrow::transform() const
{
    return mArrowBody ? mArrowBody->transform() : QTransform();
}

void RKStraightArrow::drawKnob(int64_t code, platform::GraphicsContext &context)
{
    if (mArrowBody)
        mArrowBody->drawKnob(code, context);
}

int32_t RKStraightArrow::knobTypeForPartCode(int64_t code) const
{
    return mArrowBody ? mArrowBody->knobTypeForPartCode(code) : 0;
}

QPointF RKStraightArrow::knobPoint(int64_t code) const
{
    return mArrowBody ? mArrowBody->knobPoint(code) : QPointF();
}

QPointF RKStraightArrow::canonicalCornerPoint(int64_t code) const
{
    return mArrowBody ? mArrowBody->canonicalCornerPoint(code) : QPointF();
}

int64_t RKStraightArrow::knobAtPoint(QPointF point) const
{
    return mArrowBody ? mArrowBody->knobAtPoint(point) : 0;
}

int64_t RKStraightArrow::partcodeOppositeKnob(int64_t code) const
{
    return mArrowBody ? mArrowBody->partcodeOppositeKnob(code) : 0;
}

QPointF RKStraightArrow::getResizeAnchorForPoint(QPointF point, int64_t *anchorPartCode) const
{
    return mArrowBody ? mArrowBody->getResizeAnchorForPoint(point, anchorPartCode) : QPointF();
}

bool RKStraightArrow::resizeFromPoint(QPointF fromPoint, QPointF toPoint, QPointF anchorPoint,
                                      int64_t anchorCode)
{
    const bool resized =
        mArrowBody && mArrowBody->resizeFromPoint(fromPoint, toPoint, anchorPoint, anchorCode);
    return resized;
}

void RKStraightArrow::rotateWithKnob(int64_t code, QPointF point)
{
    if (mArrowBody)
        mArrowBody->rotateWithKnob(code, point);
}

void RKStraightArrow::moveControlPointPartCode(int64_t partcode, QPointF fromPoint, QPointF toPoint)
{
    if (auto cornered = std::dynamic_pointer_cast<RKCorneredLine>(mArrowBody))
        cornered->moveControlPointPartCode(partcode, fromPoint, toPoint);
}

int64_t RKStraightArrow::getControlPointPartCodeAtPoint(QPointF point) const
{
    const auto cornered = std::dynamic_pointer_cast<RKCorneredLine>(mArrowBody);
    return cornered ? cornered->getControlPointPartCodeAtPoint(point) : 0;
}

void RKStraightArrow::setLayer(std::shared_ptr<RKBaseLayer> layer,
                               std::shared_ptr<RKBaseLayer> selectionLayer)
{
    // The body draws the arrow and invalidates its area, so it must draw on the same layers.
    if (mArrowBody)
        mArrowBody->setLayer(layer, selectionLayer);
    RKCommonStyles::setLayer(std::move(layer), std::move(selectionLayer));
}

void RKStraightArrow::setZoomFactor(double zoomFactor)
{
    if (mArrowBody)
        mArrowBody->setZoomFactor(zoomFactor);
}

double RKStraightArrow::zoomFactor() const
{
    // Without a body the arrow's own untouched knob answers 1, never a zoom of 0.
    return mArrowBody ? mArrowBody->zoomFactor() : RKCommonStyles::zoomFactor();
}

void RKStraightArrow::setAsCanonicalPath(const std::optional<platform::BezierPath> &path)
{
    if (auto cornered = std::dynamic_pointer_cast<RKCorneredLine>(mArrowBody))
        cornered->setAsCanonicalPath(path);
}

QPointF RKStraightArrow::location() const
{
    return mArrowBody ? mArrowBody->location() : QPointF();
}

QSizeF RKStraightArrow::size() const
{
    return mArrowBody ? mArrowBody->size() : QSizeF();
}

double RKStraightArrow::angle() const
{
    return mArrowBody ? mArrowBody->angle() : 0.0;
}

bool RKStraightArrow::isLocked() const
{
    return mArrowBody && mArrowBody->isLocked();
}

QRectF RKStraightArrow::knobRect(int64_t code) const
{
    return mArrowBody ? mArrowBody->knobRect(code) : QRectF(0, 0, 0, 0);
}

// The shadow.

void RKStraightArrow::setShadowProperties(const QVariantMap &properties)
{
    if (mArrowBody)
        mArrowBody->setShadowProperties(properties);
}

bool RKStraightArrow::shadowCheck() const
{
    return mArrowBody && mArrowBody->shadowCheck();
}

void RKStraightArrow::setShadowCheck(bool shadow)
{
    if (mArrowBody)
        mArrowBody->setShadowCheck(shadow);
}

std::optional<platform::Color> RKStraightArrow::shadowColor() const
{
    return mArrowBody ? mArrowBody->shadowColor() : std::nullopt;
}

void RKStraightArrow::setShadowColor(std::optional<platform::Color> color)
{
    if (mArrowBody)
        mArrowBody->setShadowColor(color);
}

double RKStraightArrow::shadowOpacity() const
{
    return mArrowBody ? mArrowBody->shadowOpacity() : 0.0;
}

void RKStraightArrow::setShadowOpacity(double opacity)
{
    if (mArrowBody)
        mArrowBody->setShadowOpacity(opacity);
}

double RKStraightArrow::shadowBlurRadius() const
{
    return mArrowBody ? mArrowBody->shadowBlurRadius() : 0.0;
}

void RKStraightArrow::setShadowBlurRadius(double radius)
{
    if (mArrowBody)
        mArrowBody->setShadowBlurRadius(radius);
}

double RKStraightArrow::horizontalOffset() const
{
    return mArrowBody ? mArrowBody->horizontalOffset() : 0.0;
}

void RKStraightArrow::setHorizontalOffset(double offset)
{
    if (mArrowBody)
        mArrowBody->setHorizontalOffset(offset);
}

double RKStraightArrow::verticalOffset() const
{
    return mArrowBody ? mArrowBody->verticalOffset() : 0.0;
}

void RKStraightArrow::setVerticalOffset(double offset)
{
    if (mArrowBody)
        mArrowBody->setVerticalOffset(offset);
}

QSizeF RKStraightArrow::shadowOffset() const
{
    return mArrowBody ? mArrowBody->shadowOffset() : QSizeF(0, 0);
}

// Hit testing and cursors.

int32_t RKStraightArrow::hitTest(QPointF point) const
{
    if (!mArrowBody)
        return kHitNone;
    const int32_t code = mArrowBody->hitTest(point);
    if (code != kHitNone)
        return code;
    return pointHitsPath(point) ? kHitBody : kHitNone;
}

QCursor RKStraightArrow::cursorAtPoint(QPointF point) const
{
    if (!mArrowBody)
        return RKCommonStyles::cursorAtPoint(point);
    int64_t code = 0;
    if (const auto cornered = std::dynamic_pointer_cast<RKCorneredLine>(mArrowBody);
        cornered && mArrowType != kStraightArrowType) {
        code = cornered->hitSelectedPart(point);
        if (code != 0)
            return cornered->cursorForKnob(code);
    } else {
        code = knobAtPoint(point);
        if (mArrowBody->knobRect(code).contains(point))
            return mArrowBody->cursorForKnob(code);
    }
    if (pointHitsPath(point))
        return QCursor(Qt::OpenHandCursor);
    return mArrowBody->cursorForKnob(code);
}

void RKStraightArrow::drawContentForHitBitmap(platform::GraphicsContext &context) const
{
    const auto stroke = arrowStroke();
    if (!stroke)
        return;
    std::optional<platform::BezierPath> outline =
        stroke->arrowPathFromOriginalPath(mArrowBody->transformedPath());
    if (!outline)
        return;
    context.setFillColor(platform::Color::blackColor());
    context.setStrokeColor(platform::Color::blackColor());
    context.fillPath(*outline);
    outline->setLineWidth(strokeWidth());
    outline->setLineDash({}, 0.0);
    context.strokePath(*outline);
}

// Properties and XML.

void RKStraightArrow::fillBasicProperties(QVariantMap &properties) const
{
    // The dimensions answer with the body's geometry and zoom and the arrow's tool id.
    fillDimensionProperties(properties);
    if (mArrowBody)
        mArrowBody->fillShadowProperties(properties);
    else
        fillShadowProperties(properties);
    properties.insert(kBezierPath, QVariant::fromValue(bezierPath()));
    properties.insert(kArrowKey, mArrowType);
    properties.insert(kStrokeColorKey, variantFromColor(strokeColor()));
    properties.insert(kStrokeWidthKey, float(strokeWidth()));
    properties.insert(kStrokeStyleKey, qint64(strokeStyle()));
    properties.insert(kShadowKey, shadowCheck());
    properties.insert(kDoubleEndedKey, mIsDoubleEnded);
}

void RKStraightArrow::addBasicProperties(const QVariantMap &properties)
{
    setProperties(properties);
    RKCommonStyles::addBasicProperties(properties);
    if (properties.contains(kBezierPath))
        setPath(properties.value(kBezierPath).value<platform::BezierPath>());
}

void RKStraightArrow::serializeWithObject(RKXmlWriter &writer) const
{
    writer.startElement(kAnnotationProperty);
    writer.setStringAttribute(kShape_Location, GeometryStrings::stringFromPoint(location()));
    writer.setStringAttribute(kShape_Size, GeometryStrings::stringFromSize(size()));
    writer.setStringAttribute(kShape_RotationAngle, floatString(float(angle())));
    writer.setStringAttribute(kLockState, flag(isLocked()));
    styleProperties().stored().writeAttributes(writer, styleValueOf());
    writeBezierpathElement(bezierPath(), writer);
    if (mArrowBody)
        mArrowBody->writeShadowProperty(writer);
    writer.endElement();
}

QVariantMap RKStraightArrow::propertiesFromAttributes(const platform::XmlAttributes &attributes,
                                                      const QString &formatVersion)
{
    QVariantMap properties = styleProperties().stored().readAttributes(attributes);
    qint64 type = properties.value(kArrowKey).toLongLong();
    qint64 style = properties.value(kStrokeStyleKey).toLongLong();
    if (formatVersion == QLatin1String("1.0")) {
        if (type >= 0 && type <= 2)
            style = type;
        const qint64 oldType = integerValue(attributes.value(kArrowStyleKey));
        if (oldType >= 0 && oldType <= 2)
            type = oldType;
    }
    properties.insert(kArrowKey, type);
    properties.insert(kStrokeStyleKey, style);
    return properties;
}

void RKStraightArrow::setAttributes(const platform::XmlAttributes &attributes)
{
    setProperties(propertiesFromAttributes(attributes, xmlVersionNumber()));
    RKCommonStyles::setAttributes(attributes);
}

void ravikRegisterRKStraightArrow()
{
    RKAnnotationKind kind{QStringLiteral("RKStraightArrow"),
                          RKAnnotationRegistry::factoryOf<RKStraightArrow>()};
    kind.creatorClassName = QStringLiteral("RKArrowCreator");
    kind.cursorName = QStringLiteral("A1");
    kind.creation = RKCreationStyle::DragOut;
    kind.panelClassName = QStringLiteral("RKArrowPropertiesHandler");
    RKAnnotationRegistry::registerKind(std::move(kind));
}
