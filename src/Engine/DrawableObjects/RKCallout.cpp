#include "Engine/DrawableObjects/RKCallout.h"

#include "Document/GeometryStrings.h"
#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKCalloutFactory.h"
#include "Engine/DrawableObjects/RKFill.h"
#include "Engine/DrawableObjects/RKLineKnobs.h"
#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/DrawableObjects/RKStroke.h"
#include "Engine/DrawableObjects/RKTextRenderer.h"
#include "Engine/RKKnob.h"
#include "Engine/Tools/Geometry.h"
#include "Engine/Tools/GeometryFunctions.h"
#include "Engine/Tools/NSBezierPath_Clipping.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/SvgImage.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPaintDevice>
#include <QPainter>
#include <QThread>
#include <QtMath>

#include <cmath>

Q_LOGGING_CATEGORY(lcCallout, "ravik.annotation.callout")

namespace {

constexpr QSizeF kControlKnobSize(18, 20);
// The text panel's range of font sizes.
constexpr double kSmallestFont = 9.0;
constexpr double kLargestFont = 288.0;
// The tip never comes closer to the pivot than this, in art units: on the pivot the tail has no direction.
constexpr double kLeastTipDistance = 1.0;
// A kept picture is at most this large, and all of them together at most the budget; beyond that the
// callouts are drawn directly.
constexpr qint64 kLargestPicture = 4 << 20;
constexpr qint64 kPictureBudget = 96 << 20;
qint64 gPictureBytes = 0;

bool isCornerCode(int64_t code)
{
    return code == kPartBottomLeft || code == kPartBottomRight || code == kPartTopLeft ||
           code == kPartTopRight;
}

// The angle that turns a tail pointing straight down towards the vector, in radians.
double angleFromDown(QPointF vector)
{
    return std::atan2(vector.x(), -vector.y());
}

double length(QPointF vector)
{
    return std::hypot(vector.x(), vector.y());
}

} // namespace

struct RKCallout::Picture {
    QImage image;
    // The surface's scale and the fraction of a pixel its translation has: a whole-pixel scroll keeps
    // the picture.
    QTransform placement;
    uint64_t generation = 0;

    ~Picture() { gPictureBytes -= image.sizeInBytes(); }
};

RKCallout::RKCallout(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKTextCarrying(std::move(layer), std::move(selectionLayer))
{
    mFiller = std::make_shared<RKFill>(this);
    mStroker = std::make_shared<RKStroke>(this);
    mStroker->setLineJoinStyle(1);
    mControlKnob =
        RKKnob::knobWithImage(RKLineKnobs::knobImageNamed(RKLineKnobs::kControlKnobImage), kControlKnobSize);
    resetTextStyle();
}

RKCallout::~RKCallout() = default;

QString RKCallout::className() const
{
    return QStringLiteral("RKCallout");
}

bool RKCallout::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKCallout") || RKCommonStyles::isKindOfClass(className);
}

// Parts

void RKCallout::setPicture(std::shared_ptr<platform::SvgImage> image)
{
    mIsMutable = false;
    mImage = std::move(image);
    mNeedReunification = true;
    ++mGeneration;
}

void RKCallout::setBody(const platform::BezierPath &body)
{
    mBody = body;
    mNeedReunification = true;
    ++mGeneration;
}

void RKCallout::setTail(const platform::BezierPath &tail)
{
    mTail = tail;
    mNeedReunification = true;
    ++mGeneration;
}

void RKCallout::setTailTip(QPointF tip)
{
    mTailTip = tip;
    mCurrentTailTip = tip;
    mNeedReunification = true;
    ++mGeneration;
}

void RKCallout::setCalloutType(int32_t type)
{
    if (mCalloutType == -1)
        mCalloutType = type;
}

void RKCallout::takePartsFrom(const RKCallout &other)
{
    mIsMutable = other.mIsMutable;
    mBody = other.mBody;
    mTail = other.mTail;
    mTailPivot = other.mTailPivot;
    mTailTip = other.mTailTip;
    mCurrentTailTip = other.mCurrentTailTip;
    mNormalizationTransform = other.mNormalizationTransform;
    // The art is only drawn, never changed: the images can be shared.
    mGlossyBody = other.mGlossyBody;
    mImage = other.mImage;
    mNeedReunification = true;
    ++mGeneration;
}

void RKCallout::takePartsForType(int32_t type)
{
    const auto made = RKCalloutFactory::sharedInstance().createCallout(type);
    if (!made) {
        // Only a damaged document holds such a number: the callout keeps it and shows nothing.
        qCWarning(lcCallout) << "A callout of the unknown kind" << type << "is kept without an outline";
        return;
    }
    takePartsFrom(*made);
}

void RKCallout::setCurrentTailTip(QPointF tip)
{
    QPointF away = tip - mTailPivot;
    if (length(away) < kLeastTipDistance) {
        // Exactly on the pivot the tail points down, as drawn.
        if (length(away) == 0.0)
            away = QPointF(0.0, -1.0);
        away *= kLeastTipDistance / length(away);
        tip = mTailPivot + away;
    }
    if (tip == mCurrentTailTip)
        return;
    const QPointF old = mCurrentTailTip;
    registerUndo([this, old] { setCurrentTailTip(old); });
    updateDirtyRect();
    mCurrentTailTip = tip;
    mNeedReunification = true;
    ++mGeneration;
    updateDirtyRect();
}

// Geometry

const platform::BezierPath &RKCallout::unifiedPath() const
{
    if (!mIsMutable) {
        if (mNeedReunification) {
            mNeedReunification = false;
            const QSizeF picture = mImage ? mImage->size() : QSizeF();
            mUnifiedPath = picture.isEmpty()
                               ? platform::BezierPath()
                               : platform::BezierPath::bezierPathWithRect(QRectF(QPointF(), picture));
            mUnifiedBounds = mUnifiedPath.isEmpty() ? QRectF() : mUnifiedPath.bounds();
        }
        return mUnifiedPath;
    }
    if (mNeedReunification && !mBody.isEmpty() && !mTail.isEmpty()) {
        mNeedReunification = false;
        mUnifiedPath =
            NSBezierPath_Clipping::pathFromUnionWithPath(mBody, mTail.transformed(tailTransform()));
        mUnifiedBounds = mUnifiedPath.isEmpty() ? QRectF() : mUnifiedPath.bounds();
    }
    return mUnifiedPath;
}

QRectF RKCallout::unifiedBounds() const
{
    unifiedPath();
    return mUnifiedBounds;
}

QTransform RKCallout::tailTransform() const
{
    const QPointF drawn = mTailTip - mTailPivot;
    const QPointF current = mCurrentTailTip - mTailPivot;
    const double drawnLength = length(drawn);
    const double stretch = drawnLength > 0.0 ? length(current) / drawnLength : 1.0;
    QTransform transform;
    transform.translate(mTailPivot.x(), mTailPivot.y());
    transform.rotateRadians(angleFromDown(current));
    transform.scale(1.0, stretch);
    transform.rotateRadians(-angleFromDown(drawn));
    transform.translate(-mTailPivot.x(), -mTailPivot.y());
    return transform;
}

QTransform RKCallout::transformWithFlipping(bool flipping) const
{
    const QRectF art = unifiedBounds();
    // Without art there is nothing to stretch: the scale stays 1.
    double sx = art.width() > 0.0 ? size().width() / art.width() : 1.0;
    double sy = art.height() > 0.0 ? size().height() / art.height() : 1.0;
    if (!flipping) {
        sx = std::fabs(sx);
        sy = std::fabs(sy);
    }
    QTransform transform;
    transform.translate(location().x(), location().y());
    transform.rotate(angle());
    transform.scale(sx, sy);
    transform.translate(-art.center().x(), -art.center().y());
    return transform;
}

QRectF RKCallout::visibleTextBounds() const
{
    if (mBody.isEmpty())
        return QRectF(location(), QSizeF(0, 0));
    const QRectF art = unifiedPath().isEmpty() ? mBody.bounds() : unifiedBounds();
    QTransform placement;
    placement.translate(location().x(), location().y());
    placement.scale(art.width() > 0.0 ? size().width() / art.width() : 1.0,
                    art.height() > 0.0 ? size().height() / art.height() : 1.0);
    placement.translate(-art.center().x(), -art.center().y());
    return placement.mapRect(mBody.bounds());
}

QRectF RKCallout::maxBounds() const
{
    return mBody.isEmpty() ? QRectF() : mBody.transformed(transform()).bounds();
}

// Text

QRectF RKCallout::textBoundsForEditing()
{
    // The text turns about the callout's location; the editor turns its box about the box's centre, so
    // the box is moved to where that centre goes.
    const QRectF box = textBounds();
    const QPointF centre = RotationTransform(qDegreesToRadians(angle()), location()).map(box.center());
    return box.translated(centre - box.center());
}

void RKCallout::beginTextEditing()
{
    mIsEditing = true;
    updateDirtyRect();
}

void RKCallout::endTextEditing()
{
    mIsEditing = false;
    updateDirtyRect();
}

QString RKCallout::handlerClassForHitPart(int32_t part) const
{
    return part == kHitText && mIsMutable ? QStringLiteral("RKTextEditor") : QString();
}

bool RKCallout::toggleFontTrait(uint64_t trait)
{
    if (!mIsMutable)
        return false;
    const uint64_t traits = mTextAttributes->fontWeight();
    mTextAttributes->setFontWeight(traits & trait ? traits & ~trait : traits | trait);
    return true;
}

// Style and properties

const RKPropertyTable<RKCallout> &RKCallout::styleProperties()
{
    using Table = RKPropertyTable<RKCallout>;
    using Stored = RKStoredProperties::Stored;
    namespace Form = RKStoredForms;
    static const Table table{
        {Table::property<int32_t>(
            QStringLiteral("calloutType"), [](const RKCallout &o) { return o.calloutType(); },
            [](RKCallout &o, int32_t v) { o.setCalloutType(v); }, true, kCalloutKey)},
        {QStringLiteral("fillStyle"), QStringLiteral("style"), QStringLiteral("fillColor"),
         QStringLiteral("startColor"), QStringLiteral("endColor"), QStringLiteral("colorStopValue"),
         QStringLiteral("strokeCheck"), QStringLiteral("strokeWidth"), QStringLiteral("strokeColor"),
         QStringLiteral("strokeStyle"), QStringLiteral("shadowCheck")},
        {
            Stored{QStringLiteral("calloutType"), kCalloutKey, kCalloutKey, Form::smallInteger},
            // Callouts have always stored the fill style and the fill switch under names of their own.
            Stored{QStringLiteral("fillStyle"), kCalloutStyleKey, kFillStyleKey, Form::integer},
            Stored{QStringLiteral("style"), kToggleForegroundKey, kStyleKey, Form::integer},
            Stored{QStringLiteral("fillColor"), kCommonStyle_FillColor, kSolidColorKey, Form::colour},
            Stored{QStringLiteral("startColor"), kCommonStyle_StartlColor, kFirstColorKey, Form::colour},
            Stored{QStringLiteral("endColor"), kCommonStyle_EndColor, kSecondColorKey, Form::colour},
            Stored{QStringLiteral("colorStopValue"), kCommonStyle_ColorStop, kColorMixtureRatioKey,
                   Form::floatNumber},
            Stored{QStringLiteral("strokeCheck"), kCommonStyle_Stroke, kStrokeKey,
                   Form::flagReadLenientlyAsNumber},
            Stored{QStringLiteral("strokeColor"), kStrokeColorKey, kStrokeColorKey, Form::colour},
            Stored{QStringLiteral("strokeWidth"), kCommonStyle_Width, kStrokeWidthKey, Form::floatNumber},
            Stored{QStringLiteral("strokeStyle"), kStrokeStyleKey, kStrokeStyleKey,
                   Form::integerReadAsNumber},
            Stored{QStringLiteral("shadowCheck"), kCommonStyle_IsShadowSet, kShadowKey, Form::flag},
        }};
    return table;
}

QStringList RKCallout::bindableKeyPaths() const
{
    return RKCommonStyles::bindableKeyPaths() + styleProperties().bindableKeys() +
           RKTextAttributes::bindableKeyPaths();
}

std::optional<QVariant> RKCallout::styleValue(const QString &key) const
{
    if (const std::optional<QVariant> value = styleProperties().value(*this, key))
        return value;
    return RKCommonStyles::styleValue(key);
}

QString RKCallout::styleDefaultsKey(const QString &key) const
{
    if (const std::optional<QString> defaultsKey = styleProperties().defaultsKeyOf(key))
        return *defaultsKey;
    return RKCommonStyles::styleDefaultsKey(key);
}

bool RKCallout::setStyleValue(const QVariant &value, const QString &key)
{
    return styleProperties().setValue(*this, value, key) || RKCommonStyles::setStyleValue(value, key);
}

void RKCallout::addStyleValues(QVariantMap &style) const
{
    RKCommonStyles::addStyleValues(style);
    styleProperties().addValues(*this, style);
}

void RKCallout::restoreStyleValues(const QVariantMap &style)
{
    styleProperties().restoreValues(*this, style);
    RKCommonStyles::restoreStyleValues(style);
}

void RKCallout::setProperties(const QVariantMap &properties)
{
    loadProperties(properties);
    mTextAttributes->setProperties(properties);
}

void RKCallout::loadProperties(const QVariantMap &properties)
{
    setCalloutType(properties.value(kCalloutKey).toInt());
    setFillStyle(properties.value(kFillStyleKey).toInt());
    setStyle(properties.value(kStyleKey).toInt());
    if (fillStyle() == kRadialGradientFill) {
        setStartColor(colorFromVariant(properties.value(kFirstColorKey)));
        setEndColor(colorFromVariant(properties.value(kSecondColorKey)));
        setColorStopValue(double(properties.value(kColorMixtureRatioKey).toFloat()));
    }
    if (fillStyle() == kSolidFill || fillStyle() == kSolidFillAlternate)
        setFillColor(colorFromVariant(properties.value(kSolidColorKey)));
    setStrokeCheck(properties.value(kStrokeKey).toInt() == 1);
    setStrokeColor(colorFromVariant(properties.value(kStrokeColorKey)));
    setStrokeWidth(double(properties.value(kStrokeWidthKey).toFloat()));
    setStrokeStyle(properties.value(kStrokeStyleKey).toInt());
    setShadowCheck(properties.value(kShadowKey).toBool());
}

// Knobs, hits and cursors

QPointF RKCallout::knobPoint(int64_t code) const
{
    if (code == kTailKnob && mIsMutable)
        return transform().map(mCurrentTailTip);
    return RKCommonStyles::knobPoint(code);
}

QPointF RKCallout::pointForKnob(int64_t code) const
{
    if (mIsEditing)
        return absTransform().map(canonicalCornerPoint(code));
    return RKCommonStyles::pointForKnob(code);
}

int64_t RKCallout::knobAtCursorPoint(QPointF point) const
{
    if (mIsMutable && mControlKnob->hitTestPoint(point, knobPoint(kTailKnob), 0, qDegreesToRadians(angle())))
        return kTailKnob;
    return RKCommonStyles::knobAtCursorPoint(point);
}

int32_t RKCallout::hitTest(QPointF point) const
{
    if (mIsMutable && mControlKnob->hitTestPoint(point, knobPoint(kTailKnob), knobTypeForPartCode(kTailKnob),
                                                 qDegreesToRadians(angle())))
        return kHitControlPoint;
    const int32_t code = RKCommonStyles::hitTest(point);
    if (code == kHitResizeKnob || code == kHitRotate)
        return code;
    if (mIsMutable && !mBody.isEmpty() && mBody.transformed(transform()).containsPoint(point))
        return kHitText;
    if (pointHitsPath(point))
        return kHitBody;
    return kHitNone;
}

QCursor RKCallout::cursorAtPoint(QPointF point) const
{
    const int64_t knob = knobAtCursorPoint(point);
    const QRectF knobArea = knob == kTailKnob ? knobRect(kTailKnob) : getABSKnobRect(knob);
    if (!pointHitsPath(point) || knobArea.contains(point))
        return cursorForKnob(knob);
    return QCursor(mIsEditing ? Qt::IBeamCursor : Qt::OpenHandCursor);
}

QRectF RKCallout::bounds() const
{
    if (unifiedPath().isEmpty())
        return QRectF(0, 0, 0, 0);
    const QSizeF knob = selectionKnob() ? selectionKnob()->knobSize() : QSizeF();
    const double reach = 5.0 * strokeWidth() + shadowBlurRadius();
    const double dx = std::max(knob.width(), reach + std::fabs(horizontalOffset()));
    const double dy = std::max(knob.height(), reach + std::fabs(verticalOffset()));
    return knobBounds().normalized().adjusted(-dx, -dy, dx, dy);
}

QRectF RKCallout::boundsWithoutSelection() const
{
    if (unifiedPath().isEmpty())
        return QRectF(0, 0, 0, 0);
    platform::BezierPath outline = unifiedPath().transformed(transform());
    if (!strokeCheck() || strokeWidth() <= 0.0)
        return addExtraShadowSpaceOccupiedForBounds(outline.bounds());
    outline.setLineWidth(strokeWidth());
    outline.setLineJoinStyle(platform::LineJoinStyle::Round);
    return addExtraShadowSpaceOccupiedForBounds(Geometry::strokedPath(outline).bounds());
}

QRectF RKCallout::hitReach() const
{
    return bounds();
}

void RKCallout::setZoomFactor(double zoomFactor)
{
    RKCommonStyles::setZoomFactor(zoomFactor);
    mControlKnob->setZoomFactor(zoomFactor);
    // The shadow is drawn at the zoom.
    ++mGeneration;
}

bool RKCallout::resizeFromPoint(QPointF fromPoint, QPointF toPoint, QPointF anchorPoint, int64_t anchorCode)
{
    const double oldWidth = std::fabs(size().width());
    const double oldFontSize = fontSize();
    const bool answer = RKCommonStyles::resizeFromPoint(fromPoint, toPoint, anchorPoint, anchorCode);
    const double newWidth = std::fabs(size().width());
    // A width of 0 has no ratio to scale by, and a mirrored drag no negative size.
    if (!mIsEditing && isCornerCode(anchorCode) && oldWidth > 0.0 && newWidth > 0.0) {
        const double scaled = std::clamp(oldFontSize * newWidth / oldWidth, kSmallestFont, kLargestFont);
        if (scaled != oldFontSize)
            changeFontSize(scaled);
    }
    return answer;
}

void RKCallout::moveControlPointPartCode(int64_t, QPointF, QPointF to)
{
    if (!mIsMutable || unifiedPath().isEmpty())
        return;
    updateDirtyRect();
    const QRectF before = unifiedBounds();
    const QSizeF extent = size();
    if (before.width() <= 0.0 || before.height() <= 0.0)
        return;
    const QTransform placed = transform();
    setCurrentTailTip(placed.inverted().map(to));
    // A tip kept off the pivot lands beside the pointer: the body, not the pointer, keeps its place.
    const QPointF target = placed.map(mCurrentTailTip);
    const QRectF after = unifiedBounds();
    const double sx = extent.width() / before.width();
    const double sy = extent.height() / before.height();
    const QPointF centre = after.center();
    QTransform placement;
    placement.translate(centre.x(), centre.y());
    placement.rotate(angle());
    placement.scale(sx, sy);
    placement.translate(-centre.x(), -centre.y());
    const QPointF placedTip = placement.map(mCurrentTailTip);
    // The tip lands under the pointer and the body keeps its place on the canvas.
    moveToLocation(centre + (target - placedTip));
    setSize(QSizeF(sx * after.width(), sy * after.height()));
    updateDirtyRect();
}

// Drawing

void RKCallout::updateDirtyRect()
{
    ++mGeneration;
    RKCommonStyles::updateDirtyRect();
}

void RKCallout::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    // A repaint draws every callout in the dirty area again: the unchanged ones come from their pictures.
    if (!drawFromPicture(context))
        drawParts(context);
}

bool RKCallout::drawFromPicture(platform::GraphicsContext &context)
{
    // Pictures made off the main thread (exports, previews) are not kept: the kept one is the screen's.
    QPainter *painter = context.painter();
    if (!painter || context.shadow() || !QCoreApplication::instance() ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    const QTransform world = painter->worldTransform();
    if (world.type() > QTransform::TxScale)
        return false;
    // What the drawing can reach: the stroked outline, and the shadow's blur around it (which the
    // drawing clips to the bounds).
    const double reach = (strokeCheck() ? strokeWidth() : 0.0) + 2.0;
    QRectF area = transform().mapRect(unifiedBounds()).adjusted(-reach, -reach, reach, reach);
    if (shadowCheck()) {
        const double blur =
            3.0 * shadowBlurRadius() + std::fabs(horizontalOffset()) + std::fabs(verticalOffset());
        area = area.adjusted(-blur, -blur, blur, blur).intersected(bounds());
    }
    if (area.isEmpty())
        return false;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QTransform device = world * QTransform::fromScale(ratio, ratio);
    const QRect pixels = device.mapRect(area).toAlignedRect();
    const qint64 bytes = qint64(pixels.width()) * pixels.height() * 4;
    if (pixels.isEmpty() || bytes > kLargestPicture)
        return false;
    const QTransform placement(device.m11(), 0, 0, device.m22(), device.dx() - std::floor(device.dx()),
                               device.dy() - std::floor(device.dy()));
    const auto samePlacement = [&](const QTransform &kept) {
        return kept.m11() == placement.m11() && kept.m22() == placement.m22() &&
               std::abs(kept.dx() - placement.dx()) < 1e-6 && std::abs(kept.dy() - placement.dy()) < 1e-6;
    };
    if (!mPicture || mPicture->generation != mGeneration || !samePlacement(mPicture->placement) ||
        mPicture->image.size() != pixels.size()) {
        mPicture.reset();
        if (gPictureBytes + bytes > kPictureBudget)
            return false;
        auto picture = std::make_unique<Picture>();
        picture->image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        picture->image.fill(Qt::transparent);
        {
            platform::GraphicsContext drawing(&picture->image);
            // The picture's pixels are the surface's pixels of the callout's area.
            const QTransform base = drawing.painter()->worldTransform();
            drawing.concatTransform(device * QTransform::fromTranslate(-pixels.left(), -pixels.top()) *
                                    base.inverted());
            drawParts(drawing);
        }
        picture->image.setDevicePixelRatio(ratio);
        picture->placement = placement;
        picture->generation = mGeneration;
        gPictureBytes += picture->image.sizeInBytes();
        mPicture = std::move(picture);
    }
    painter->save();
    painter->resetTransform();
    painter->setOpacity(painter->opacity() * context.alpha());
    painter->setCompositionMode(platform::compositionModeForBlendMode(context.blendMode()));
    painter->drawImage(QPointF(pixels.topLeft()) / ratio, mPicture->image);
    painter->restore();
    return true;
}

void RKCallout::drawParts(platform::GraphicsContext &context)
{
    if (!mIsMutable) {
        if (!mImage)
            return;
        context.saveGraphicsState();
        context.concatTransform(absTransform());
        mImage->draw(context);
        context.restoreGraphicsState();
        return;
    }
    if (unifiedPath().isEmpty())
        return;
    const platform::BezierPath outline = unifiedPath().transformed(transform());
    context.saveGraphicsState();
    if (shadowCheck()) {
        drawShadowToPath(context);
        context.clipToRect(bounds());
        context.beginTransparencyLayer(bounds());
    }
    if (style() != 0)
        mFiller->drawPath(outline, context);
    if (fillStyle() == kSolidFillAlternate && style() != 0)
        drawGloss(context);
    if (strokeCheck())
        mStroker->drawPath(outline, context);
    if (!mTextToDraw.isEmpty())
        drawText(context);
    if (shadowCheck())
        context.endTransparencyLayer();
    context.restoreGraphicsState();
}

void RKCallout::drawGloss(platform::GraphicsContext &context) const
{
    if (!mGlossyBody)
        return;
    // The highlight is one shape: drawn at the fill's alpha it looks as it would through a layer of its
    // own, without the cost of one per callout and repaint.
    context.saveGraphicsState();
    context.setAlpha(context.alpha() * (fillColor() ? fillColor()->alphaComponent() : 1.0));
    context.concatTransform(transform());
    context.concatTransform(mNormalizationTransform);
    mGlossyBody->draw(context);
    context.restoreGraphicsState();
}

void RKCallout::drawText(platform::GraphicsContext &context)
{
    // While the text is edited in place, the canvas draws the text being typed.
    if (mIsEditing)
        return;
    prepareRendererForBox(textBounds());
    context.saveGraphicsState();
    const QPointF centre = location();
    context.translate(centre.x(), centre.y());
    context.rotate(angle());
    context.translate(-centre.x(), -centre.y());
    // The renderer draws into the current context.
    platform::GraphicsContext::CurrentScope scope(&context);
    mTextRenderer->renderVerticalCenterText();
    mTextRenderer->draw();
    context.restoreGraphicsState();
}

void RKCallout::drawSelectedState(platform::GraphicsContext &context)
{
    RKCommonStyles::drawSelectedState(context);
    if (!mIsMutable)
        return;
    mControlKnob->setImage(
        RKLineKnobs::knobImageNamed(isLocked() ? kLockSelectionKnob : RKLineKnobs::kControlKnobImage));
    mControlKnob->drawKnobWithType(context, knobTypeForPartCode(kTailKnob), knobPoint(kTailKnob),
                                   qDegreesToRadians(angle()));
}

void RKCallout::drawContentForHitBitmap(platform::GraphicsContext &context) const
{
    platform::BezierPath outline = unifiedPath().transformed(transform());
    context.setFillColor(platform::Color::blackColor());
    context.setStrokeColor(platform::Color::blackColor());
    context.fillPath(outline);
    outline.setLineWidth(strokeWidth() + 2.0);
    context.strokePath(outline);
}

// Copies and documents

void RKCallout::fillBasicProperties(QVariantMap &properties) const
{
    fillShadowProperties(properties);
    fillDimensionProperties(properties);
    properties.insert(kCalloutKey, mCalloutType);
    properties.insert(kFillStyleKey, qint64(fillStyle()));
    if (!mTextToDraw.isEmpty())
        properties.insert(kTextElement, mTextToDraw);
    properties.insert(kCalloutTailLocationKey, GeometryStrings::stringFromPoint(mCurrentTailTip));
    properties.insert(kStyleKey, qint64(style()));
    properties.insert(kSolidColorKey, variantFromColor(fillColor()));
    properties.insert(kFirstColorKey, variantFromColor(startColor()));
    properties.insert(kSecondColorKey, variantFromColor(endColor()));
    properties.insert(kColorMixtureRatioKey, float(colorStopValue()));
    properties.insert(kStrokeKey, strokeCheck());
    properties.insert(kStrokeColorKey, variantFromColor(strokeColor()));
    properties.insert(kStrokeWidthKey, float(strokeWidth()));
    properties.insert(kStrokeStyleKey, qint64(strokeStyle()));
    properties.insert(kShadowKey, shadowCheck());
    properties.insert(mTextAttributes->properties());
}

void RKCallout::addBasicProperties(const QVariantMap &properties)
{
    takePartsForType(properties.value(kCalloutKey).toInt());
    mCurrentTailTip = GeometryStrings::pointFromString(properties.value(kCalloutTailLocationKey).toString());
    mNeedReunification = true;
    ++mGeneration;
    setProperties(properties);
    // A copy carries its colours whatever its fill style.
    setFillColor(colorFromVariant(properties.value(kSolidColorKey)));
    setStartColor(colorFromVariant(properties.value(kFirstColorKey)));
    setEndColor(colorFromVariant(properties.value(kSecondColorKey)));
    setColorStopValue(double(properties.value(kColorMixtureRatioKey).toFloat()));
    setText(properties.value(kTextElement).toString());
    RKCommonStyles::addBasicProperties(properties);
}

void RKCallout::serializeWithObject(RKXmlWriter &writer) const
{
    // The text is made before the attributes are written, which mark the text attributes as stored; an
    // element's attributes come before its content.
    const QString rtf = mTextToDraw.isEmpty() ? QString() : textAsRTF();
    writer.startElement(kAnnotationProperty);
    RKDrawableObject::serializeWithObject(writer);
    styleProperties().stored().writeAttributes(writer, styleValueOf());
    mTextAttributes->serializeWithObject(writer);
    writer.setStringAttribute(kCalloutTailLocationKey, GeometryStrings::stringFromPoint(mCurrentTailTip));
    if (!mTextToDraw.isEmpty())
        writeTextData(rtf, writer);
    writeShadowProperty(writer);
    writer.endElement();
}

void RKCallout::setAttributes(const platform::XmlAttributes &attributes)
{
    RKDrawableObject::setAttributes(attributes);
    QVariantMap properties = styleProperties().stored().readAttributes(attributes);
    int64_t fill = properties.value(kFillStyleKey).toLongLong();
    int64_t stroke = properties.value(kStrokeStyleKey).toLongLong();
    int64_t filled = properties.value(kStyleKey).toLongLong();
    if (xmlVersionNumber() == QLatin1String("1.0")) {
        // The first documents numbered the fill styles differently and always filled.
        stroke = 0;
        static constexpr int64_t kFirstFillStyles[] = {2, 0, 3, 4};
        if (fill >= 0 && fill <= 3)
            fill = kFirstFillStyles[fill];
        filled = 1;
    }
    mTextAttributes->loadAttributes(attributes);
    properties.insert(kFillStyleKey, qint64(fill));
    properties.insert(kStyleKey, double(filled));
    properties.insert(kStrokeStyleKey, qint64(stroke));
    takePartsForType(properties.value(kCalloutKey).toInt());
    mCurrentTailTip = GeometryStrings::pointFromString(attributes.value(kCalloutTailLocationKey));
    mNeedReunification = true;
    ++mGeneration;
    loadProperties(properties);
    // Colours are kept whatever the fill style, so a later change of style shows them as they were.
    setFillColor(colorFromVariant(properties.value(kSolidColorKey)));
    setStartColor(colorFromVariant(properties.value(kFirstColorKey)));
    setEndColor(colorFromVariant(properties.value(kSecondColorKey)));
    setColorStopValue(double(properties.value(kColorMixtureRatioKey).toFloat()));
}

bool RKCallout::setTextData(const QString &data)
{
    const auto attributed = RKTextCarryingSupport::readRTF(data, "callout");
    if (!attributed)
        return true;
    if (!mTextAttributes->mTextAttributesVersion())
        mTextAttributes->loadAttributesFromString(*attributed);
    setText(attributed->string());
    if (!mTextAttributes->containsProperty())
        mTextAttributes->resetProperties();
    return true;
}

void ravikRegisterRKCallout()
{
    RKAnnotationKind kind{QStringLiteral("RKCallout"), RKAnnotationRegistry::factoryOf<RKCallout>()};
    kind.creatorClassName = QStringLiteral("RKCalloutCreator");
    kind.cursorName = QStringLiteral("C3");
    kind.creation = RKCreationStyle::DragOut;
    kind.panelClassName = QStringLiteral("RKCalloutPropertiesHandler");
    kind.capabilities.resizesInItsFrame = true;
    kind.capabilities.strokeMayBeSwitchedOff = true;
    // A new callout is blue.
    kind.capabilities.startFillColour = platform::Color::colorWithDeviceRed(0.0, 0.4, 1.0, 1.0);
    kind.capabilities.startGradientColour = platform::Color::colorWithDeviceRed(0.0, 0.47, 1.0, 1.0);
    RKAnnotationRegistry::registerKind(std::move(kind));
}
