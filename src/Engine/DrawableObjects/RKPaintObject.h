#pragma once

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKPropertyTable.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Imaging/CIImage.h"

#include <optional>

// Paint bucket keys of the tool's properties and of the document XML.
inline const QString kPaintColorKey = QStringLiteral("kPaintColorKey");
inline const QString kPaintToleranceKey = QStringLiteral("kPaintToleranceKey");

// The area of similar colour around a clicked pixel of a picture, traced into a path with its holes and
// filled with the paint colour by the even-odd rule. It is filled once, when it is made; it can be neither
// hit nor selected, so only undo takes it away.
class RKPaintObject : public RKDrawableObject {
public:
    RKPaintObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKPaintObject() override;

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    void setProperties(const QVariantMap &properties);
    std::optional<platform::Color> paintColor() const { return mPaintColor; }
    void setPaintColor(std::optional<platform::Color> color) { mPaintColor = std::move(color); }
    double paintTolerance() const { return mPaintTolerance; }
    void setPaintTolerance(double tolerance);
    void setImageSize(QSizeF size) { mImageSize = size; }
    // The fill's drop shadow: the panel's shadow switch and its shadow values (the shadow keys).
    bool shadowCheck() const { return mIsShadowSet; }
    void setShadow(bool shadow, const QVariantMap &shadowProperties);
    int imageWidth() const { return int(mImageSize.width()); }
    int imageHeight() const { return int(mImageSize.height()); }

    // Fills from the point (relative to the picture's extent, y up) and keeps the traced area, placed
    // over the picture. A pixel that already has the paint colour fills nothing.
    void paintAtPoint(QPointF point, const platform::CIImage &picture, const QRectF &imageBounds);

    platform::BezierPath bezierPath() const override { return mPaintPath.value_or(platform::BezierPath()); }
    platform::BezierPath transformedPath() const override { return bezierPath(); }
    bool setPath(const platform::BezierPath &path) override;

    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &) override {}
    QRectF bounds() const override;
    QRectF boundsWithoutSelection() const override { return bounds(); }
    int32_t hitTest(QPointF) const override { return kHitNone; }
    bool isSelectable() const override { return false; }

    QStringList bindableKeyPaths() const override;
    QString bindingKeyForKeyPath(const QString &keyPath) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

    void fillBasicProperties(QVariantMap &properties) const override;
    void addBasicProperties(const QVariantMap &properties) override;
    void serializeWithObject(RKXmlWriter &writer) const override;
    void setAttributes(const platform::XmlAttributes &attributes) override;
    void didStartElement(platform::XmlParser &parser, const QString &name,
                         const platform::XmlAttributes &attributes) override;

private:
    static const RKPropertyTable<RKPaintObject> &styleProperties();
    QVariant storedValue(const QString &key) const;
    QVariantMap shadowProperties() const;

    std::optional<platform::Color> mPaintColor;
    std::optional<platform::BezierPath> mPaintPath;
    QSizeF mImageSize;
    double mPaintTolerance = 0.04;
    bool mIsShadowSet = false;
    std::optional<platform::Color> mShadowColor;
    double mShadowBlurRadius = 0.0;
    double mShadowHorizontalOffset = 0.0;
    double mShadowVerticalOffset = 0.0;
    double mShadowOpacity = 0.0;
};
