#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"

#include "Document/GeometryStrings.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/Arrows/ArrowHeadMetrics.h"
#include "Engine/DrawableObjects/Arrows/DKArrowStroke.h"
#include "Engine/DrawableObjects/Arrows/DKLineDash.h"
#include "Engine/DrawableObjects/RKCorneredLine.h"
#include "Engine/DrawableObjects/RKStraightLine.h"
#include "Engine/DrawableObjects/RKStyle.h"
#include "Platform/Graphics/GraphicsContext.h"

namespace {

const QString kArrowTypeKeyPath = QStringLiteral("arrowType");
const QString kDoubleEndKeyPath = QStringLiteral("doubleEndArrowCheck");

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

RKStraightArrow::~RKStraightArrow() = default;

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
    if (mArrowBody)
        mArrowBody->addStyleToList(std::make_shared<DKArrowStroke>(this));
    setDoubleEndArrowCheck(properties.value(kDoubleEndedKey).toBool());
    if (auto stroke = arrowStroke())
        stroke->setArrowHeadAtEnd(ArrowHeadMetrics::kStandardHead);
    setStrokeColor(colorFromVariant(properties.value(kStrokeColorKey)));
    setStrokeWidth(double(properties.value(kStrokeWidthKey).toFloat()));
    setStrokeStyle(properties.value(kStrokeStyleKey).toLongLong());
    setStrokeCheck(true);
    setShadowCheck(properties.value(kShadowKey).toBool());
    handShadowToBody();
}

void RKStraightArrow::setArrowType(int32_t arrowType)
{
    mArrowType = arrowType;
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
    if (mArrowBody)
        mArrowBody->setCurrentUndoManager(currentUndoManager());
    syncGeometryFromBody();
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

void RKStraightArrow::setStrokeStyle(int64_t strokeStyle)
{
    if (auto stroke = arrowStroke()) {
        static const double kDashed[] = {5.0, 5.0};
        static const double kDotted[] = {0.5, 1.5};
        if (strokeStyle == 0)
            stroke->setDash(DKLineDash::dashWithPattern(nullptr, 0));
        else if (strokeStyle == 1)
            stroke->setDash(DKLineDash::dashWithPattern(kDashed, 2));
        else if (strokeStyle == 2)
            stroke->setDash(DKLineDash::dashWithPattern(kDotted, 2));
    }
    RKCommonStyles::setStrokeStyle(strokeStyle);
}

QStringList RKStraightArrow::bindableKeyPaths() const
{
    return {QStringLiteral("shadowColor"),
            QStringLiteral("horizontalOffset"),
            QStringLiteral("verticalOffset"),
            QStringLiteral("shadowOpacity"),
            QStringLiteral("shadowBlurRadius"),
            kArrowTypeKeyPath,
            kDoubleEndKeyPath,
            QStringLiteral("strokeWidth"),
            QStringLiteral("strokeColor"),
            QStringLiteral("strokeStyle"),
            QStringLiteral("shadowCheck")};
}

QVariant RKStraightArrow::valueForKey(const QString &key) const
{
    if (key == kArrowTypeKeyPath)
        return mArrowType;
    if (key == kDoubleEndKeyPath)
        return mIsDoubleEnded;
    return RKCommonStyles::valueForKey(key);
}

void RKStraightArrow::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == kArrowTypeKeyPath) {
        setArrowType(value.toInt());
    } else if (key == kDoubleEndKeyPath) {
        setDoubleEndArrowCheck(value.toBool());
    } else if (key == QLatin1String("strokeWidth")) {
        setStrokeWidth(value.toDouble());
    } else if (key == QLatin1String("strokeStyle")) {
        setStrokeStyle(value.toLongLong());
    } else {
        RKCommonStyles::setValueForKey(value, key);
        handShadowToBody();
    }
}

int64_t RKStraightArrow::objectStyleTags() const
{
    const int64_t body = mArrowBody ? mArrowBody->objectStyleTags()
                                    : (kStyleTagStrokeWidth | kStyleTagStrokeStyle | kStyleTagShadow);
    return body | kStyleTagDoubleEnded;
}

void RKStraightArrow::syncGeometryFromBody()
{
    if (!mArrowBody)
        return;
    // Through the base setters, so the arrow's own answers (location, size, angle, lock) match its body;
    // their undo steps call the arrow's setters again, which hand the old value to the body as well.
    if (RKCommonStyles::isLocked() != mArrowBody->isLocked())
        RKCommonStyles::setLockState(mArrowBody->isLocked());
    if (RKCommonStyles::location() != mArrowBody->location())
        RKCommonStyles::moveToLocation(mArrowBody->location());
    if (RKCommonStyles::angle() != mArrowBody->angle())
        RKCommonStyles::rotateByAngle(mArrowBody->angle());
    if (RKCommonStyles::size() != mArrowBody->size())
        RKCommonStyles::updateSize(mArrowBody->size());
}

void RKStraightArrow::handShadowToBody()
{
    if (!mArrowBody)
        return;
    mArrowBody->setShadowCheck(shadowCheck());
    mArrowBody->setShadowColor(shadowColor());
    mArrowBody->setShadowOpacity(shadowOpacity());
    mArrowBody->setShadowBlurRadius(shadowBlurRadius());
    mArrowBody->setHorizontalOffset(horizontalOffset());
    mArrowBody->setVerticalOffset(verticalOffset());
}

// Handed to the body.

void RKStraightArrow::flipHorizontal()
{
    if (mArrowBody)
        mArrowBody->flipHorizontal();
    syncGeometryFromBody();
}

void RKStraightArrow::flipVertical()
{
    if (mArrowBody)
        mArrowBody->flipVertical();
    syncGeometryFromBody();
}

bool RKStraightArrow::setPath(const platform::BezierPath &path)
{
    return mArrowBody && mArrowBody->setPath(path);
}

void RKStraightArrow::setLockState(bool locked)
{
    if (mArrowBody)
        mArrowBody->setLockState(locked);
    syncGeometryFromBody();
}

void RKStraightArrow::initialLineCreation()
{
    if (mArrowBody)
        mArrowBody->initialLineCreation();
    syncGeometryFromBody();
}

void RKStraightArrow::continueLineCreation()
{
    if (mArrowBody)
        mArrowBody->continueLineCreation();
    syncGeometryFromBody();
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
    syncGeometryFromBody();
}

void RKStraightArrow::moveBy(QPointF delta)
{
    if (mArrowBody)
        mArrowBody->moveBy(delta);
    syncGeometryFromBody();
}

void RKStraightArrow::rotateByAngle(double angle)
{
    if (mArrowBody)
        mArrowBody->rotateByAngle(angle);
    syncGeometryFromBody();
}

void RKStraightArrow::setSize(QSizeF size)
{
    if (size.width() == 0.0)
        size.setWidth(1.0);
    if (size.height() == 0.0)
        size.setHeight(1.0);
    if (mArrowBody)
        mArrowBody->setSize(size);
    syncGeometryFromBody();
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
    if (mArrowBody)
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
    syncGeometryFromBody();
    return resized;
}

void RKStraightArrow::rotateWithKnob(int64_t code, QPointF point)
{
    if (mArrowBody)
        mArrowBody->rotateWithKnob(code, point);
    syncGeometryFromBody();
}

void RKStraightArrow::moveControlPointPartCode(int64_t partcode, QPointF fromPoint, QPointF toPoint)
{
    if (auto cornered = std::dynamic_pointer_cast<RKCorneredLine>(mArrowBody))
        cornered->moveControlPointPartCode(partcode, fromPoint, toPoint);
    syncGeometryFromBody();
}

int64_t RKStraightArrow::getControlPointPartCodeAtPoint(QPointF point) const
{
    const auto cornered = std::dynamic_pointer_cast<RKCorneredLine>(mArrowBody);
    return cornered ? cornered->getControlPointPartCodeAtPoint(point) : 0;
}

void RKStraightArrow::setZoomFactor(double zoomFactor)
{
    RKCommonStyles::setZoomFactor(zoomFactor);
    if (mArrowBody)
        mArrowBody->setZoomFactor(zoomFactor);
}

void RKStraightArrow::setAsCanonicalPath(const std::optional<platform::BezierPath> &path)
{
    if (auto cornered = std::dynamic_pointer_cast<RKCorneredLine>(mArrowBody))
        cornered->setAsCanonicalPath(path);
    syncGeometryFromBody();
}

QPointF RKStraightArrow::bodyLocation() const
{
    return mArrowBody ? mArrowBody->location() : QPointF();
}

QSizeF RKStraightArrow::bodySize() const
{
    return mArrowBody ? mArrowBody->size() : QSizeF();
}

double RKStraightArrow::bodyAngle() const
{
    return mArrowBody ? mArrowBody->angle() : 0.0;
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
    if (mArrowBody)
        mArrowBody->fillDimensionProperties(properties);
    else
        fillDimensionProperties(properties);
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
    handShadowToBody();
    if (properties.contains(kBezierPath))
        setPath(properties.value(kBezierPath).value<platform::BezierPath>());
}

void RKStraightArrow::serializeWithObject(RKXmlWriter &writer, QDomElement &element) const
{
    QDomElement property = writer.createElement(kAnnotationProperty);
    writer.setParentElement(property, element);
    writeBezierpathElement(bezierPath(), property, writer);
    writer.setStringAttribute(kShape_Location, GeometryStrings::stringFromPoint(bodyLocation()), property);
    writer.setStringAttribute(kShape_Size, GeometryStrings::stringFromSize(bodySize()), property);
    writer.setStringAttribute(kShape_RotationAngle, floatString(float(bodyAngle())), property);
    writer.setStringAttribute(kArrowKey, QString::number(mArrowType), property);
    writer.setStringAttribute(kStrokeColorKey, colorString(strokeColor()), property);
    writer.setStringAttribute(kStrokeWidthKey, floatString(float(strokeWidth())), property);
    writer.setStringAttribute(kStrokeStyleKey, QString::number(strokeStyle()), property);
    writer.setStringAttribute(kShadowKey, flag(shadowCheck()), property);
    writer.setStringAttribute(kDoubleEndedKey, flag(mIsDoubleEnded), property);
    writer.setStringAttribute(kLockState, flag(mArrowBody && mArrowBody->isLocked()), property);
    if (mArrowBody)
        mArrowBody->writeShadowProperty(property, writer);
}

void RKStraightArrow::didStartElement(platform::XmlParser &parser, const QString &name,
                                      const platform::XmlAttributes &attributes)
{
    RKCommonStyles::didStartElement(parser, name, attributes);
    // The shadow element is read into the arrow's own values; the body draws them.
    if (name == kCommonStyle_ShadowElement)
        handShadowToBody();
}

QVariantMap RKStraightArrow::propertiesFromAttributes(const platform::XmlAttributes &attributes,
                                                      const QString &formatVersion)
{
    qint64 type = integerValue(attributes.value(kArrowKey));
    qint64 style = integerValue(attributes.value(kStrokeStyleKey));
    if (formatVersion == QLatin1String("1.0")) {
        if (type >= 0 && type <= 2)
            style = type;
        const qint64 oldType = integerValue(attributes.value(kArrowStyleKey));
        if (oldType >= 0 && oldType <= 2)
            type = oldType;
    }
    QVariantMap properties;
    properties.insert(kArrowKey, type);
    // Stored widths have always been read back as whole numbers.
    properties.insert(kStrokeWidthKey, float(integerValue(attributes.value(kStrokeWidthKey))));
    properties.insert(kStrokeStyleKey, style);
    if (attributes.contains(kStrokeColorKey))
        properties.insert(kStrokeColorKey,
                          QVariant::fromValue(colorFromAttribute(attributes, kStrokeColorKey)));
    properties.insert(kShadowKey, boolValue(attributes.value(kShadowKey)));
    properties.insert(kDoubleEndedKey, boolValue(attributes.value(kDoubleEndedKey)));
    return properties;
}

void RKStraightArrow::setAttributes(const platform::XmlAttributes &attributes)
{
    setProperties(propertiesFromAttributes(attributes, xmlVersionNumber()));
    RKCommonStyles::setAttributes(attributes);
}
