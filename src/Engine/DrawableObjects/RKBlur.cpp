/*
 * Filters the pixels of a picture inside a rectangle placed by the object's transform. Drawing
 * goes from drawBlurForImage(), which cuts the area down to the picture, to applyBlur(), which
 * picks the filter; the result is made afresh or goes through the object's tile cache. Type and
 * intensity share one property table for key access, bindings and XML attributes, and their
 * setters register undo and mark the area for redrawing. The property map used for copying is
 * filled and read by separate code.
 */
#include "Engine/DrawableObjects/RKBlur.h"

#include "Document/RKXmlWriter.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/RKKnob.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/CIFilterUtility.h"
#include "Platform/Imaging/CIGeometry.h"

#include <cmath>

namespace {

const QString kBlurTypePath = QStringLiteral("blurType");
const QString kBlurIntensityPath = QStringLiteral("blurIntensity");
// The knob set no knob matches: blurs are never turned by their knobs.
constexpr int64_t kNoRotationKnobs = 0x10000;

} // namespace

RKBlur::RKBlur(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKDrawableObject(std::move(layer), std::move(selectionLayer))
{
    // The path starts as the unit rectangle; size and position come from the transform, so drawing
    // and hit tests go through transformedPath().
    mShapePath.appendBezierPathWithRect(unitRectAtOrigin());
    setRotatebleWithKnobs(kNoRotationKnobs);
}

// A rectangle at (10, 20) of 100 by 50 becomes size 100 by 50 and centre (60, 45), because
// moveToLocation() is given the centre, not a corner.
void RKBlur::initializeShapeWithRect(const QRectF &rect)
{
    disableUndoRegistration();
    setSize(rect.size());
    moveToLocation(rect.center());
    rotateByAngle(0);
    enableUndoRegistration();
}

void RKBlur::setBlurType(int32_t type)
{
    const int32_t previous = mBlurType;
    // Undo runs the same setter with the old type, which in turn registers the type it replaces,
    // so redo works the same way. The old value must be read before the field is overwritten.
    registerUndo([this, previous] { setBlurType(previous); });
    mBlurType = type;
    didChangeValueForKey(kBlurTypePath);
    updateDirtyRect();
}

void RKBlur::setBlurIntensity(double intensity)
{
    const double previous = mBlurIntensity;
    registerUndo([this, previous] { setBlurIntensity(previous); });
    mBlurIntensity = intensity;
    didChangeValueForKey(kBlurIntensityPath);
    updateDirtyRect();
}

// Types 0 to 2 index kFilters, so reordering the names there would change what stored type numbers
// mean. setBlurType() checks no range; an unknown number ends here as the null image.
platform::CIImage RKBlur::applyBlur(int32_t type, const platform::CIImage &image, double intensity)
{
    static const char *const kFilters[] = {"CIBoxBlur", "CIGaussianBlur", "CIMotionBlur"};
    if (type >= 0 && type <= 2)
        return CIFilterUtility::blurImage(image, float(intensity), QString::fromLatin1(kFilters[type]));
    if (type == 3)
        return CIFilterUtility::pixellateImage(image, intensity);
    return {};
}

void RKBlur::drawBlurForImage(const platform::CIImage &picture, platform::GraphicsContext &context,
                              const QByteArray &pictureKey) const
{
    // A picture of (0, 0, 100, 100) under a blur of (80, 80, 50, 50) leaves (80, 80, 20, 20) to
    // filter; without overlap there is nothing to draw.
    const QRectF area = platform::ciIntersection(picture.extent(), transformedPath().bounds());
    const QRect pixels = platform::ciIntegralRect(area);
    if (pixels.isEmpty())
        return;
    QImage bitmap;
    if (pictureKey.isEmpty()) {
        const platform::CIImage filtered = applyBlur(mBlurType, picture, mBlurIntensity);
        if (filtered.isNull())
            return;
        bitmap = platform::CIContext().createCGImage(filtered, QRectF(pixels));
    } else {
        // Type and intensity join the picture's key as raw bytes, so changing either asks the
        // cache under another key. The rectangle is passed apart from the key, since moving the
        // blur does not alter the filtered picture.
        QByteArray key = pictureKey;
        key.append(reinterpret_cast<const char *>(&mBlurType), sizeof mBlurType);
        key.append(reinterpret_cast<const char *>(&mBlurIntensity), sizeof mBlurIntensity);
        bitmap = mFilteredTiles->render(key, pixels,
                                        [&] { return applyBlur(mBlurType, picture, mBlurIntensity); });
    }
    if (bitmap.isNull())
        return;
    context.saveGraphicsState();
    // Copy replaces the pixels beneath; with normal blending the sharp picture would show through
    // wherever the filtered one is translucent.
    context.setBlendMode(platform::BlendMode::Copy);
    context.drawImage(bitmap, QRectF(pixels));
    context.restoreGraphicsState();
}

bool RKBlur::setPath(const platform::BezierPath &path)
{
    mShapePath = path;
    return true;
}

QRectF RKBlur::bounds() const
{
    if (mShapePath.isEmpty())
        return QRectF(0, 0, 0, 0);
    const QSizeF knob = selectionKnob() ? selectionKnob()->knobSize() : QSizeF();
    // With knobs of 8 by 8 the result is 16 wider and 16 taller than knobBounds().
    return knobBounds().adjusted(-knob.width(), -knob.height(), knob.width(), knob.height());
}

bool RKBlur::pointHitsPath(QPointF point) const
{
    return transformedPath().containsPoint(point);
}

QPointF RKBlur::pointForKnob(int64_t code) const
{
    return absTransform().map(canonicalCornerPoint(code));
}

QPointF RKBlur::knobPoint(int64_t code) const
{
    return transform().map(canonicalCornerPoint(code));
}

const RKPropertyTable<RKBlur> &RKBlur::styleProperties()
{
    using Table = RKPropertyTable<RKBlur>;
    using Stored = RKStoredProperties::Stored;
    static const Table table{
        {Table::property<int32_t>(
             kBlurTypePath, [](const RKBlur &o) { return o.blurType(); },
             [](RKBlur &o, int32_t v) { o.setBlurType(v); }, true, kBlurTypeKey),
         Table::property<double>(
             kBlurIntensityPath, [](const RKBlur &o) { return o.blurIntensity(); },
             [](RKBlur &o, double v) { o.setBlurIntensity(v); }, true, kBlurIntensityKey)},
        {},
        {Stored{kBlurIntensityPath, kBlurIntensityKey, kBlurIntensityKey, RKStoredForms::floatNumber},
         Stored{kBlurTypePath, kBlurTypeKey, kBlurTypeKey, RKStoredForms::integer}}};
    return table;
}

QStringList RKBlur::bindableKeyPaths() const
{
    return RKDrawableObject::bindableKeyPaths() + styleProperties().bindableKeys();
}

QString RKBlur::bindingKeyForKeyPath(const QString &keyPath) const
{
    return styleProperties().defaultsKeyOf(keyPath).value_or(QString());
}

QVariant RKBlur::valueForKey(const QString &key) const
{
    if (const std::optional<QVariant> value = styleProperties().value(*this, key))
        return *value;
    return RKDrawableObject::valueForKey(key);
}

void RKBlur::setValueForKey(const QVariant &value, const QString &key)
{
    if (!styleProperties().setValue(*this, value, key))
        RKDrawableObject::setValueForKey(value, key);
}

void RKBlur::fillBasicProperties(QVariantMap &properties) const
{
    RKDrawableObject::fillBasicProperties(properties);
    properties.insert(kBezierPath, QVariant::fromValue(mShapePath));
    properties.insert(kBlurIntensityKey, float(mBlurIntensity));
    properties.insert(kBlurTypeKey, mBlurType);
}

void RKBlur::addBasicProperties(const QVariantMap &properties)
{
    RKDrawableObject::addBasicProperties(properties);
    // A map without a path keeps the current one, while a missing type or intensity becomes 0.
    if (properties.value(kBezierPath).canConvert<platform::BezierPath>())
        mShapePath = properties.value(kBezierPath).value<platform::BezierPath>();
    setBlurType(properties.value(kBlurTypeKey).toInt());
    setBlurIntensity(properties.value(kBlurIntensityKey).toFloat());
}

void RKBlur::serializeWithObject(RKXmlWriter &writer) const
{
    writer.startElement(kAnnotationProperty);
    RKDrawableObject::serializeWithObject(writer);
    // Attributes have to be written while the start tag is still open, so the path's child element
    // comes after them.
    styleProperties().stored().writeAttributes(writer, [this](const QString &key) {
        return styleProperties().value(*this, key).value_or(QVariant());
    });
    writeBezierpathElement(mShapePath, writer);
    writer.endElement();
}

void RKBlur::setAttributes(const platform::XmlAttributes &attributes)
{
    RKDrawableObject::setAttributes(attributes);
    const QVariantMap stored = styleProperties().stored().readAttributes(attributes);
    setBlurIntensity(stored.value(kBlurIntensityKey).toFloat());
    setBlurType(int32_t(stored.value(kBlurTypeKey).toLongLong()));
    // Set again after the base class has read its attributes, so a loaded blur ends with the same
    // value the constructor gives.
    setRotatebleWithKnobs(kNoRotationKnobs);
}

void ravikRegisterRKBlur()
{
    RKAnnotationKind kind{QStringLiteral("RKBlur"), RKAnnotationRegistry::factoryOf<RKBlur>()};
    // Has to equal the name under which ravikRegisterRKBlurCreator() registers the creator class.
    kind.creatorClassName = QStringLiteral("RKBlurCreator");
    kind.cursorName = QStringLiteral("Blur");
    kind.creation = RKCreationStyle::DragOut;
    kind.panelClassName = QStringLiteral("RKBlurPropertiesHandler");
    kind.capabilities.resizesInItsFrame = true;
    // A blur has no colour and no text of its own.
    kind.capabilities.takesColourChange = false;
    kind.capabilities.takesFontChange = false;
    RKAnnotationRegistry::registerKind(std::move(kind));
}
