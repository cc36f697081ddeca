#pragma once

#include "Effects/RKEdge.h"
#include "Platform/Graphics/BezierPath.h"

// The edges that filter the picture's border: the region between the border of each chosen side and a
// central circle is filtered and laid over the picture. The base filters nothing.
class RKEdgeFilterEffect : public RKEdge {
public:
    static constexpr double kMaxDisplayEdgeIntensity = 9;

    QString className() const override { return QStringLiteral("RKEdgeFilterEffect"); }
    void setProperties(const QVariantMap &properties) override;
    void loadItemProperties(const QVariantMap &properties) override;

    double edgeRadius() const { return mRadius; }
    void setEdgeRadius(double radius);
    // The central circle's radius; 0 for intensity 0.
    double getScaledRadiusForImageSize(QSizeF size) const;
    // Each chosen side's triangle to the centre, less the circle; empty without a side.
    platform::BezierPath createEdgePathInBounds(const QRectF &bounds, double radius) const;

    QStringList bindableKeyPaths() const override;
    platform::CIImage imageWithEffectOnInput(const QVariantMap &input) const override;

protected:
    // The filtered border region (the picture, clear outside the region); null for none.
    virtual platform::CIImage getImageWithEffectOnInput(const platform::CIImage &masked, double radius,
                                                        double scale) const;
    std::optional<QVariant> edgeValue(const QString &key) const override;
    bool setEdgeValue(const QVariant &value, const QString &key) override;

private:
    double mRadius = 0;
};
