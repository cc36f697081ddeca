#pragma once

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKPropertyTable.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Imaging/CIImage.h"
#include "Platform/Imaging/CITileCache.h"

inline const QString kBlurTypeKey = QStringLiteral("kBlurTypeKey");
inline const QString kBlurIntensityKey = QStringLiteral("kBlurIntensityKey");

// A rectangle that hides part of the pictures beneath it: a box (0), Gaussian (1) or motion (2) blur of
// the picture's own pixels at the intensity as radius, or a pixellation (3) with it as the square's size.
// It draws nothing by itself; the document has it filter each image object it lies over.
class RKBlur : public RKDrawableObject {
public:
    RKBlur(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);

    QString className() const override { return QStringLiteral("RKBlur"); }

    // Size and centre from the rectangle, without undo.
    void initializeShapeWithRect(const QRectF &rect);
    int32_t blurType() const { return mBlurType; }
    void setBlurType(int32_t type);
    double blurIntensity() const override { return mBlurIntensity; }
    void setBlurIntensity(double intensity);

    // The filtered picture, or the null image for a type outside 0 to 3.
    static platform::CIImage applyBlur(int32_t type, const platform::CIImage &image, double intensity);
    // Filters the picture within the blur's rectangle and puts the filtered pixels in place of what lies
    // there. With the picture's key, the filtered pixels are kept and drawn again until the picture, the
    // type or the intensity changes.
    void drawBlurForImage(const platform::CIImage &picture, platform::GraphicsContext &context,
                          const QByteArray &pictureKey = {}) const;
    bool filtersImagesBeneath() const override { return true; }
    void drawOverImage(const platform::CIImage &picture, const QByteArray &pictureKey,
                       platform::GraphicsContext &context) const override
    {
        drawBlurForImage(picture, context, pictureKey);
    }

    platform::BezierPath bezierPath() const override { return mShapePath; }
    bool setPath(const platform::BezierPath &path) override;
    QRectF bounds() const override;
    bool pointHitsPath(QPointF point) const override;
    QPointF pointForKnob(int64_t code) const override;
    QPointF knobPoint(int64_t code) const override;
    int64_t objectStyleTags() const override { return 1024; }

    QStringList bindableKeyPaths() const override;
    QString bindingKeyForKeyPath(const QString &keyPath) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;
    void fillBasicProperties(QVariantMap &properties) const override;
    void addBasicProperties(const QVariantMap &properties) override;
    void serializeWithObject(RKXmlWriter &writer) const override;
    void setAttributes(const platform::XmlAttributes &attributes) override;

private:
    static const RKPropertyTable<RKBlur> &styleProperties();

    platform::BezierPath mShapePath;
    int32_t mBlurType = 0;
    double mBlurIntensity = 0;
    std::shared_ptr<platform::CITileCache> mFilteredTiles = std::make_shared<platform::CITileCache>();
};
