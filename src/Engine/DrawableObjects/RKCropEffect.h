#pragma once

#include "Effects/RKEffectsBase.h"
#include "Platform/Graphics/BezierPath.h"

inline const QString kCropAreaIdKey = QStringLiteral("CropAreaId");
inline const QString kCropPathKey = QStringLiteral("CropPath");

// The crop tool's step on the picture: area id 1 keeps only the area (the picture is cut to the area's
// whole-pixel bounds, transparent outside the area), 2 cuts the area out of the whole picture. The result
// always starts at the origin.
class RKCropEffect : public RKEffectsBase {
public:
    static constexpr int kKeepArea = 1;
    static constexpr int kCutArea = 2;

    RKCropEffect() = default;

    QString className() const override { return QStringLiteral("RKCropEffect"); }
    void initWithInfo(const QVariantMap &info) override { mCropProperties = info; }
    QVariantMap getProperties() const { return mCropProperties; }
    void setProperties(const QVariantMap &properties) { mCropProperties = properties; }
    int areaId() const { return mCropProperties.value(kCropAreaIdKey).toInt(); }
    platform::BezierPath cropPath() const
    {
        return mCropProperties.value(kCropPathKey).value<platform::BezierPath>();
    }

    platform::CIImage imageWithEffectOnInput(const QVariantMap &input) const override;
    // The image within the path, the path first fitted to its whole-pixel bounds; transparent outside.
    static platform::CIImage getImage(const platform::CIImage &image, const platform::BezierPath &path);

    // Stored documents: the area id on the property element, the path in the elements inside it.
    void loadProperties(const platform::XmlAttributes &attributes) override;
    void loadElement(const QString &name, const platform::XmlAttributes &attributes) override;

private:
    QVariantMap mCropProperties;
    // Collected while the stored path is read.
    QVariantMap mPathDict;
    QVariantList mPathElements;
};
