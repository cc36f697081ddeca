#pragma once

#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"

class RKHighlightLayerEngine;
class RKSpotlightCreator;

// The spotlight tool's panel: the shape and shadow of the areas, the backdrop's blur, its tint and
// whether the tint is on, and the button that flattens. The backdrop and the one selected area follow
// it through bindings. Its values start afresh each time the tool starts; nothing is stored.
class RKSpotlightPropertiesHandler : public RKShadowPropertiesHandler {
public:
    static inline const QString kFlattenButtonKey = QStringLiteral("mFlattenDoneButton");
    // The common view's shadow check box, which writes the shadow of every selected area.
    static inline const QString kCommonShadowCheck = QStringLiteral("shadowCheck");

    RKSpotlightPropertiesHandler();

    void setProperties() override;
    void saveProperties() override {}
    bool annotationIsLocked() const override { return false; }
    bool isEffectDirty() const override;
    void flattenDidEnd() override;
    void flattenTheImage();
    void updateCommonPropertyView() override;
    void changeCommonPropertyShadowState(bool on);
    RKHighlightLayerEngine *getDatasource() const;

    std::optional<QStringList> bindableKeyPathsForObject(const RKBindable *counterpart) const override;

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
    QVariantMap storedStyle() const override;

private:
    RKSpotlightCreator *creator() const;
};
