#pragma once

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKPropertyTable.h"
#include "Platform/Imaging/CIImage.h"

#include <QImage>
#include <memory>

class RKImageObject;

namespace platform {
class CIFilter;
}

inline const QString kBackgroundFilterName = QStringLiteral("CIBoxBlur");
// The spotlight panel's keys for the backdrop.
inline const QString kSpotlightBlurIntensity = QStringLiteral("SpotlightBlurIntensity");
inline const QString kBackgroundColorState = QStringLiteral("BackgroundColorState");
inline const QString kSpotlightBgColor = QStringLiteral("SpotlightBgColor");

// The spotlight's backdrop: the document's picture blurred at the chosen intensity and, with the colour
// overlay on, tinted with the background colour. The spotlight's layer engine draws it everywhere but
// inside the areas (or, inverted, only inside them). The blurred picture is rendered once per change of
// intensity, colour or overlay, so a redraw is one picture copy.
class RKSpotlightBackgroundObject : public RKCommonStyles {
public:
    RKSpotlightBackgroundObject() = default;
    RKSpotlightBackgroundObject(std::shared_ptr<RKBaseLayer> layer,
                                std::shared_ptr<RKBaseLayer> selectionLayer);

    QString className() const override { return QStringLiteral("RKSpotlightBackgroundObject"); }
    bool isKindOfClass(const QString &className) const override;
    // The dimmed background is copied over the canvas, its spots cut out of it.
    bool drawsOverWhatLiesBeneath() const override { return false; }

    void setImageEffectObject(const std::shared_ptr<RKImageObject> &imageObject);
    std::shared_ptr<RKImageObject> imageEffectObject() const { return mImageObject; }
    // The blur filter by name, with its defaults.
    void setFilter(const QString &filterName);

    double propertyValue() const { return mPropertyValue; }
    void setPropertyValue(double value);
    bool backgroundState() const { return mBackgroundState; }
    void setBackgroundState(bool state);
    std::optional<platform::Color> canvasColor() const { return mCanvasColor; }
    void setCanvasColor(std::optional<platform::Color> color);

    platform::CIImage drawImage() const { return mDrawImage; }
    void setDrawImage(const platform::CIImage &image);
    // Builds the picture drawn from the image object's picture, the blur and the overlay.
    void updateDrawImage();

    QStringList bindableKeyPaths() const override;
    int64_t objectStyleTags() const override;
    QRectF bounds() const override;
    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    using RKCommonStyles::drawInRect;
    void drawMarchingAntsWithPhaseValue(double phase, platform::GraphicsContext &context) override;

protected:
    std::optional<QVariant> styleValue(const QString &key) const override;
    bool setStyleValue(const QVariant &value, const QString &key) override;
    void addStyleValues(QVariantMap &style) const override;
    void restoreStyleValues(const QVariantMap &style) override;

private:
    static const RKPropertyTable<RKSpotlightBackgroundObject> &styleProperties();

    std::shared_ptr<RKImageObject> mImageObject;
    std::shared_ptr<platform::CIFilter> mFilter;
    double mPropertyValue = 0;
    bool mBackgroundState = false;
    std::optional<platform::Color> mCanvasColor;
    platform::CIImage mDrawImage;
    // The draw image rendered, made at the first drawing after a change.
    QImage mDrawBitmap;
};
