#pragma once

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKPropertyTable.h"
#include "Platform/Graphics/Color.h"

#include <QImage>
#include <functional>
#include <optional>

// Spray keys of the tool's properties and of the document XML.
inline const QString kSprayTypeKey = QStringLiteral("kSprayTypeKey");
inline const QString kSprayNozzleSizeKey = QStringLiteral("kSprayNozzleSizeKey");
inline const QString kSprayFlowRateKey = QStringLiteral("kSprayFlowRateKey");
inline const QString kSpraySpreadRateKey = QStringLiteral("kSpraySpreadRateKey");
inline const QString kSprayOpacityKey = QStringLiteral("kSprayOpacityKey");
inline const QString kSprayColorKey = QStringLiteral("kSprayColorKey");

// One sprayed picture (a star, a leaf, a heart...): drawn into a square with an opacity. It can be neither
// hit nor selected; it stays in the document and is saved with it.
class RKSprayObject : public RKDrawableObject {
public:
    // Answers a number in [0, 1); the program's own generator unless a test sets another.
    using RandomSource = std::function<double()>;

    RKSprayObject(std::shared_ptr<RKBaseLayer> layer, std::shared_ptr<RKBaseLayer> selectionLayer);
    ~RKSprayObject() override;

    QString className() const override;
    bool isKindOfClass(const QString &className) const override;

    // The tool's values: the panel's flow rate v becomes ceil(v / 4).
    void setProperties(const QVariantMap &properties);
    // The picture of the type: numbered sets give a random one of theirs.
    static QString sprayImageNameForType(int type, const RandomSource &random = {});
    // Places the picture of the name centred on the point, its side 100, 90, 80 or 70 % of the nozzle size.
    void sprayImageAtPoint(const QString &name, QPointF point, const RandomSource &random = {});

    int sprayType() const { return mSprayType; }
    double nozzleSize() const { return mNozzleSize; }
    double flowRate() const { return mFlowRate; }
    double spreadRate() const { return mSpreadRate; }
    double sprayOpacity() const { return mSprayOpacity; }
    std::optional<platform::Color> sprayColor() const { return mSprayColor; }
    QRectF imageRect() const { return mImageSprayRect; }
    void setImageRect(const QRectF &rect);
    QString sprayImageName() const { return mSprayImageName; }
    QImage sprayImage() const { return mDrawingImage; }

    platform::BezierPath transformedPath() const override;
    void drawInRect(const QRectF &rect, platform::GraphicsContext &context) override;
    void drawSelectedState(platform::GraphicsContext &) override {}
    QRectF bounds() const override { return mImageSprayRect; }
    QRectF boundsWithoutSelection() const override { return mImageSprayRect; }
    int32_t hitTest(QPointF) const override { return kHitNone; }
    bool isSelectable() const override { return false; }

    void serializeWithObject(RKXmlWriter &writer) const override;
    void setAttributes(const platform::XmlAttributes &attributes) override;

private:
    static const RKPropertyTable<RKSprayObject> &styleProperties();

    int mSprayType = 0;
    double mNozzleSize = 0.0;
    double mFlowRate = 0.0;
    double mSprayOpacity = 1.0;
    double mSpreadRate = 0.0;
    std::optional<platform::Color> mSprayColor;
    QRectF mImageSprayRect;
    QImage mDrawingImage;
    QString mSprayImageName;
};
