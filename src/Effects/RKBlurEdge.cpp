#include "Effects/RKBlurEdge.h"
#include "Effects/RKEffectRegistry.h"

#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Imaging/CIContext.h"
#include "Platform/Imaging/CIFilter.h"
#include "Platform/Imaging/CIFilterUtility.h"
#include "Platform/Imaging/CIVector.h"

platform::CIImage RKBlurEdge::getImageWithEffectOnInput(const platform::CIImage &masked, double,
                                                        double scale) const
{
    const std::shared_ptr<platform::CIFilter> zoom =
        platform::CIFilter::filterWithName(QStringLiteral("CIZoomBlur"));
    if (!zoom)
        return {};
    const QRectF extent = masked.extent();
    zoom->setDefaults();
    zoom->setValue(QVariant::fromValue(masked), platform::kCIInputImageKey);
    zoom->setValue(QVariant::fromValue(platform::CIVector(extent.center().x(), extent.center().y())),
                   QStringLiteral("inputCenter"));
    zoom->setValue(float(3.0 * scale), QStringLiteral("inputAmount"));
    platform::CIImage blurred = CIFilterUtility::cropImage(zoom->outputImage(), extent);
    if (shadowCheck() && !blurred.isNull())
        blurred = applyShadowToImage(blurred, scale);
    return blurred;
}

platform::CIImage RKBlurEdge::applyShadowToImage(const platform::CIImage &image, double scale) const
{
    const QRectF extent = image.extent();
    return renderWithShadowRoom(image, scale, [&](platform::GraphicsContext &context) {
        context.drawImage(platform::CIContext().createCGImage(image, extent), extent);
        drawShadowOfFrame(platform::BezierPath::bezierPathWithRect(extent), scale, context);
    });
}

void ravikRegisterRKBlurEdge()
{
    // Its intensity on a slider of its own, 1 to 9; it has no outline (offered, never usable) and its
    // background is the panel's only.
    const QList<RKEffectItemValue> intensity{
        {kEdgeIntensityKey, 1.0f, QStringLiteral("mBlurIntensitySlider"), true, true, {}, 1, 9}};
    const QList<RKEffectItemValue> unused{
        {kDrawOutlineKey, true, {}, true, false, {}, 0, 0, false},
        {kOutlineColorKey, RKEdge::black(), {}, true, false, {}, 0, 0, false},
        {kOutlineWidthnKey, 2, {}, true, false, {}, 1, 20, false},
        {kToggleBackgroundKey, false, {}, true, true, {}, 0, 0, false},
        {kBackgroundColorKey, RKEdge::black(), {}, true, true, kToggleBackgroundKey, 0, 0, false}};
    RKEffectRegistry::registerItem({QStringLiteral("RKBlurEdge"), RKEffectRegistry::factoryOf<RKBlurEdge>(),
                                    QStringLiteral("RKEdgeGroup"), 1, QStringLiteral("Blur"), 5.0,
                                    RKEdge::panelValues(intensity, unused)});
}
