/*
 * Builds and draws a backdrop from one image object's picture. The three style setters each
 * register their own inverse for undo, store the value, announce its key and rebuild the draw
 * image through updateDrawImage. Drawing turns that image into a bitmap on first use and keeps it
 * until setDrawImage replaces the image. Setting the image object or the filter does not run the
 * filter, so both have to be in place before a style setter for the blur to show. A property table
 * offers the same three styles by key, with the base class as fallback for other keys.
 */
#include "Engine/DrawableObjects/RKSpotlightBackgroundObject.h"

#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/CIFilter.h"
#include "Platform/Imaging/CIFilterUtility.h"
#include "Platform/Imaging/CIGeometry.h"

RKSpotlightBackgroundObject::RKSpotlightBackgroundObject(std::shared_ptr<RKBaseLayer> layer,
                                                         std::shared_ptr<RKBaseLayer> selectionLayer)
    : RKCommonStyles(std::move(layer), std::move(selectionLayer))
{
    // It covers the whole picture: nothing to resize or turn.
    setResizableWithKnobs(0);
    setRotatebleWithKnobs(0);
}

bool RKSpotlightBackgroundObject::isKindOfClass(const QString &className) const
{
    return className == QLatin1String("RKSpotlightBackgroundObject") ||
           RKCommonStyles::isKindOfClass(className);
}

// Setting the object already held does nothing and keeps the filtered picture and its bitmap.
void RKSpotlightBackgroundObject::setImageEffectObject(const std::shared_ptr<RKImageObject> &imageObject)
{
    if (imageObject == mImageObject)
        return;
    mImageObject = imageObject;
    // The unfiltered picture stands in until updateDrawImage next runs.
    setDrawImage(mImageObject ? mImageObject->image() : platform::CIImage());
}

// The draw image is left as it is, so a new filter takes effect at the next updateDrawImage.
void RKSpotlightBackgroundObject::setFilter(const QString &filterName)
{
    mFilter = platform::CIFilter::filterWithName(filterName);
    if (mFilter)
        mFilter->setDefaults();
}

void RKSpotlightBackgroundObject::setPropertyValue(double value)
{
    const double old = mPropertyValue;
    // Undoing calls this setter again, which registers the value it replaces, and that gives redo.
    // Going from 5 to 12 registers 5; undoing sets 5 and registers 12.
    registerUndo([this, old] { setPropertyValue(old); });
    mPropertyValue = value;
    didChangeValueForKey(QStringLiteral("propertyValue"));
    // The picture is rebuilt before the area is marked dirty, so the redraw finds the new one.
    updateDrawImage();
    updateDirtyRect();
}

void RKSpotlightBackgroundObject::setBackgroundState(bool state)
{
    const bool old = mBackgroundState;
    registerUndo([this, old] { setBackgroundState(old); });
    mBackgroundState = state;
    didChangeValueForKey(QStringLiteral("backgroundState"));
    updateDrawImage();
    updateDirtyRect();
}

void RKSpotlightBackgroundObject::setCanvasColor(std::optional<platform::Color> color)
{
    // An equal colour leaves no undo step and causes no rebuild; two unset colours count as equal.
    if (color == mCanvasColor)
        return;
    const std::optional<platform::Color> old = mCanvasColor;
    registerUndo([this, old] { setCanvasColor(old); });
    mCanvasColor = color;
    didChangeValueForKey(QStringLiteral("canvasColor"));
    updateDrawImage();
    updateDirtyRect();
}

void RKSpotlightBackgroundObject::setDrawImage(const platform::CIImage &image)
{
    mDrawImage = image;
    // Dropping the bitmap is what makes drawInRect render again. Changing mDrawImage without this
    // would keep the old picture on the canvas.
    mDrawBitmap = QImage();
}

void RKSpotlightBackgroundObject::updateDrawImage()
{
    const platform::CIImage picture = mImageObject ? mImageObject->image() : platform::CIImage();
    // Without a filter the picture is used as it is, and the tint is left out too.
    if (picture.isNull() || !mFilter) {
        setDrawImage(picture);
        return;
    }
    // A blur spreads beyond the edges of its input, so the size is taken from the unfiltered
    // picture and the output is cropped back to it.
    const QRectF extent = picture.extent();
    mFilter->setValue(QVariant::fromValue(picture), platform::kCIInputImageKey);
    mFilter->setValue(float(mPropertyValue), QStringLiteral("inputRadius"));
    platform::CIImage drawn = CIFilterUtility::cropImage(mFilter->outputImage(), extent);
    // The overlay needs both the switch and a colour; with the switch on and no colour, the blur
    // is drawn alone.
    if (mBackgroundState && mCanvasColor) {
        const platform::CIImage tint =
            CIFilterUtility::cropImage(CIFilterUtility::imageWithConstantColor(*mCanvasColor), bounds());
        // The tint lies over the blur, so the colour's alpha decides how much blur shows through;
        // an opaque colour hides it.
        drawn = CIFilterUtility::compositeImage(tint, drawn, QStringLiteral("CISourceOverCompositing"));
    }
    setDrawImage(drawn);
}

const RKPropertyTable<RKSpotlightBackgroundObject> &RKSpotlightBackgroundObject::styleProperties()
{
    using Table = RKPropertyTable<RKSpotlightBackgroundObject>;
    // Built once and shared by all instances, which works because each accessor takes the object
    // as an argument. Writing goes through the public setters, so a change made by key also
    // registers undo and rebuilds the picture.
    static const Table table{
        Table::property<double>(
            QStringLiteral("propertyValue"),
            [](const RKSpotlightBackgroundObject &o) { return o.propertyValue(); },
            [](RKSpotlightBackgroundObject &o, double v) { o.setPropertyValue(v); }, true),
        Table::property<std::optional<platform::Color>>(
            QStringLiteral("canvasColor"),
            [](const RKSpotlightBackgroundObject &o) { return o.canvasColor(); },
            [](RKSpotlightBackgroundObject &o, std::optional<platform::Color> v) { o.setCanvasColor(v); },
            true),
        Table::property<bool>(
            QStringLiteral("backgroundState"),
            [](const RKSpotlightBackgroundObject &o) { return o.backgroundState(); },
            [](RKSpotlightBackgroundObject &o, bool v) { o.setBackgroundState(v); }, true)};
    return table;
}

QStringList RKSpotlightBackgroundObject::bindableKeyPaths() const
{
    return styleProperties().bindableKeys();
}

std::optional<QVariant> RKSpotlightBackgroundObject::styleValue(const QString &key) const
{
    if (const std::optional<QVariant> value = styleProperties().value(*this, key))
        return value;
    return RKCommonStyles::styleValue(key);
}

bool RKSpotlightBackgroundObject::setStyleValue(const QVariant &value, const QString &key)
{
    // The base class is asked only when the table does not take the key.
    return styleProperties().setValue(*this, value, key) || RKCommonStyles::setStyleValue(value, key);
}

void RKSpotlightBackgroundObject::addStyleValues(QVariantMap &style) const
{
    RKCommonStyles::addStyleValues(style);
    styleProperties().addValues(*this, style);
}

void RKSpotlightBackgroundObject::restoreStyleValues(const QVariantMap &style)
{
    styleProperties().restoreValues(*this, style);
    RKCommonStyles::restoreStyleValues(style);
}

int64_t RKSpotlightBackgroundObject::objectStyleTags() const
{
    return kStyleTagNone;
}

// Follows the image object, and is empty without one. The tint is cropped to this same rectangle.
QRectF RKSpotlightBackgroundObject::bounds() const
{
    return mImageObject ? mImageObject->bounds() : QRectF(0, 0, 0, 0);
}

// The passed rectangle is ignored: the whole picture is drawn each time, and any limit on the area
// has to come from the context's clip.
void RKSpotlightBackgroundObject::drawInRect(const QRectF &, platform::GraphicsContext &context)
{
    if (mDrawImage.isNull())
        return;
    // The same whole-number rectangle serves for rendering and for drawing, so the bitmap lands
    // exactly on the area it was rendered from.
    const QRect extent = platform::ciIntegralRect(mDrawImage.extent());
    if (extent.isEmpty())
        return;
    // A failed render leaves the bitmap null, so the next drawing tries again.
    if (mDrawBitmap.isNull())
        mDrawBitmap = platform::CIContext().createCGImage(mDrawImage, QRectF(extent));
    if (mDrawBitmap.isNull())
        return;
    context.saveGraphicsState();
    // Copy replaces the pixels beneath instead of blending with them. The saved state keeps this
    // mode from reaching later drawing.
    context.setBlendMode(platform::BlendMode::Copy);
    context.drawImage(mDrawBitmap, QRectF(extent));
    context.restoreGraphicsState();
}

void RKSpotlightBackgroundObject::drawMarchingAntsWithPhaseValue(double phase,
                                                                 platform::GraphicsContext &context)
{
    if (!mImageObject)
        return;
    platform::BezierPath path =
        platform::BezierPath::bezierPathWithRect(mImageObject->boundsWithoutSelection());
    context.saveGraphicsState();
    path.setLineWidth(1.0);
    context.setStrokeColor(platform::Color::colorWithCalibratedRed(0.51, 0.51, 0.51, 1.0));
    // A solid grey line goes down first and black dashes over it, so the gaps show grey and the
    // outline stays visible on dark and light pictures. The pattern repeats every 8 units, so
    // phase 8 looks like phase 0.
    context.strokePath(path);
    path.setLineDash({4, 4}, phase);
    context.setStrokeColor(platform::Color::blackColor());
    context.strokePath(path);
    context.restoreGraphicsState();
}
