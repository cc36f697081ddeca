/*
 * Applies a stored crop to a picture and reads that crop back from a document.
 * imageWithEffectOnInput() prepares the image and a clipping path for keeping or cutting,
 * getImage() draws through the path, and the result is moved to the origin. While reading, path
 * elements are gathered until the announced count is reached, and only then does the crop path
 * exist.
 */
#include "Engine/DrawableObjects/RKCropEffect.h"

#include "Document/RKBezierPathConvertor.h"
#include "Effects/RKEffectKeys.h"
#include "Effects/RKEffectRegistry.h"
#include "Platform/Imaging/CIFilterUtility.h"
#include "Platform/Imaging/CIGeometry.h"

namespace {

const QString kBezierPathElement = QStringLiteral("BezierPath");

} // namespace

platform::CIImage RKCropEffect::imageWithEffectOnInput(const QVariantMap &input) const
{
    const platform::CIImage image = input.value(kInputImageKey).value<platform::CIImage>();
    const platform::BezierPath path = cropPath();
    if (image.isNull() || path.isEmpty())
        return image;
    platform::CIImage cropped = image;
    platform::BezierPath clip;
    if (areaId() == kKeepArea) {
        cropped = CIFilterUtility::cropImage(image, QRectF(platform::ciIntegralRect(path.bounds())));
        clip = path;
    } else {
        clip.appendBezierPathWithRect(image.extent());
        // Rectangle and area share one path, so a single clip draws the picture with a hole in it.
        clip.appendBezierPath(path);
        // The area inside the rectangle is a hole whichever way either was drawn.
        clip.setWindingRule(platform::WindingRule::EvenOdd);
    }
    const platform::CIImage drawn = getImage(cropped, clip);
    if (drawn.isNull())
        return image;
    // A kept area still has its place in the old picture: an extent starting at (40, 30) is moved
    // by (-40, -30).
    const QPointF origin = drawn.extent().topLeft();
    return CIFilterUtility::transformImage(drawn, QTransform::fromTranslate(-origin.x(), -origin.y()));
}

platform::CIImage RKCropEffect::getImage(const platform::CIImage &image, const platform::BezierPath &path)
{
    const QRectF bounds = path.bounds();
    const QRectF whole(platform::ciIntegralRect(bounds));
    if (image.isNull() || bounds.isEmpty() || whole.isEmpty())
        return {};
    // Reads from the last call to the first: move to the origin, stretch, move to the whole-pixel
    // corner. With bounds from 10.5 to 30.5 and whole pixels from 10 to 31, the scale is 21 / 20,
    // so 10.5 lands on 10 and 30.5 on 31 and no edge pixel is half covered.
    QTransform fit;
    fit.translate(whole.x(), whole.y());
    fit.scale(whole.width() / bounds.width(), whole.height() / bounds.height());
    fit.translate(-bounds.x(), -bounds.y());
    return CIImageTransform::getImage(image, path.transformed(fit).toQPainterPath());
}

void RKCropEffect::loadProperties(const platform::XmlAttributes &attributes)
{
    mCropProperties.insert(kCropAreaIdKey, attributes.value(kCropAreaIdKey).toInt());
}

void RKCropEffect::loadElement(const QString &name, const platform::XmlAttributes &attributes)
{
    if (name == kBezierPathElement) {
        mPathDict.insert(kElementCount, attributes.value(kElementCount));
        mPathElements.clear();
        return;
    }
    // Path elements count only inside an announced path; after a finished one the dictionary is
    // empty and stray elements are ignored.
    if (name != kPathElements || !mPathDict.contains(kElementCount))
        return;
    QVariantMap element;
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
        element.insert(it.key(), it.value());
    mPathElements.append(element);
    // With fewer elements than announced no path is stored, and the effect returns its input
    // unchanged.
    if (mPathElements.size() != mPathDict.value(kElementCount).toInt())
        return;
    mPathDict.insert(kPathElements, mPathElements);
    platform::BezierPath path;
    RKBezierPathConvertor::loadPathWithDictionary(path, mPathDict);
    mCropProperties.insert(kCropPathKey, QVariant::fromValue(path));
    mPathDict.clear();
    mPathElements.clear();
}

void ravikRegisterRKCropEffect()
{
    RKEffectRegistry::registerKind(
        {QStringLiteral("RKCropEffect"), RKEffectRegistry::factoryOf<RKCropEffect>(),
         QStringLiteral("RKCropCreator"), QStringLiteral("RKCropPropertiesHandler")});
}
