#pragma once

#include "Effects/RKEffectsBase.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"

inline const QString kSpotlightAreaObjects = QStringLiteral("SpotlightAreaObjects");
inline const QString kSpotlightBgStyleObjects = QStringLiteral("SpotlightBgStyleObjects");
inline const QString kInvertHighlightState = QStringLiteral("InvertHighlightState");

// What the spotlight tool leaves in the document's effect list when it is applied: its areas, its
// backdrop and whether the highlight was inverted. The picture passes through unchanged: the spotlight
// reaches the picture by being drawn into the flattened picture, not through the effect chain.
class RKSpotlightEffect : public RKEffectsBase {
public:
    using ObjectList = QList<std::shared_ptr<RKDrawableObject>>;

    RKSpotlightEffect() = default;

    QString className() const override { return QStringLiteral("RKSpotlightEffect"); }
    void initWithInfo(const QVariantMap &info) override { mSpotlightProperties = info; }
    void initWithObjects(const ObjectList &areas, const ObjectList &backdrops, bool inverted);

    QVariantMap getProperties() const { return mSpotlightProperties; }
    void setProperties(const QVariantMap &properties) { mSpotlightProperties = properties; }
    ObjectList areaObjects() const { return mAreas; }
    ObjectList backgroundObjects() const { return mBackdrops; }

private:
    QVariantMap mSpotlightProperties;
    ObjectList mAreas;
    ObjectList mBackdrops;
};
