#pragma once

#include "UI/Properties/Panels/RKEffectPanel.h"
#include "UI/Properties/Panels/RKPreviewedPicture.h"
#include "UI/Properties/Panels/RKShadowStyleEditing.h"

// The edge effect's panel: the edge kind chosen among previews of each on the picture (the first is no
// edge), then the sides, the intensity, the outline, the background and the shadow of that kind. Every
// kind keeps its own values, as its registration describes them (which of the panel's controls it shows,
// their ranges, their defaults, the ones the effect follows through bindings); the edge tool grows the
// canvas for the shadow when told of a change.
class RKEdgesPropertiesHandler : public RKEffectPanel, public RKShadowStyleEditing {
public:
    static inline const QString kEdgeStateKey = QStringLiteral("kEdgeStateKey");
    static inline const QString kEdgePositionKey = QStringLiteral("kEdgePositionKey");
    static inline const QString kEdgeIntensityKey = QStringLiteral("kEdgeIntensityKey");
    static inline const QString kOutlineWidthnKey = QStringLiteral("kOutlineWidthnKey");
    static inline const QString kOutlineColorKey = QStringLiteral("kOutlineColorKey");
    static inline const QString kDrawOutlineKey = QStringLiteral("kDrawOutlineKey");
    static inline const QString kToggleBackgroundKey = QStringLiteral("kToggleBackgroundKey");
    static inline const QString kBackgroundColorKey = QStringLiteral("kBackgroundColorKey");
    static inline const QString kEdgePropertyModification = QStringLiteral("EdgePropertyModification");
    // The controls that are not a value of the edge's own.
    static inline const QString kLeftButtonKey = QStringLiteral("mLeftPositionButton");
    static inline const QString kRightButtonKey = QStringLiteral("mRightPosiionButton");
    static inline const QString kTopButtonKey = QStringLiteral("mTopPositionButton");
    static inline const QString kBottomButtonKey = QStringLiteral("mBottomPositionButton");
    static inline const QString kBlurIntensityKey = QStringLiteral("mBlurIntensitySlider");
    static inline const QString kCustomiseShadowKey = QStringLiteral("mShadowCustomizeButton");
    static constexpr int kNoEdge = 0;
    static constexpr int kBlurEdge = 1;
    static constexpr int kOutlineEdge = 5;

    RKEdgesPropertiesHandler();

    int activeEdgeId() const;
    QWidget *propertiesView() override;
    QStringList bindableKeyPaths() const override;
    bool isEffectDirty() const override { return activeEdgeId() != kNoEdge; }
    void setEdgeTypeToNone() override;
    void setThumbnailImageForEffects() override;
    void setBlankThumbnail() override;
    void validatePropertyControls(bool enabled) override;

    // The shadow window edits the active edge's shadow.
    QVariantMap shadowPropDictionary() const override;
    QVariantMap shadowStyle() const override { return shadowPropDictionary(); }
    void setShadowStyleColor(const platform::Color &color) override;
    void setShadowColor(const platform::Color &color) override { setShadowStyleColor(color); }
    void setShadowHorizontalOffset(float offset) override;
    void setShadowVericalOffset(float offset) override;
    void setShadowOpacity(float opacity) override;
    void setShadowBlur(float blur) override;
    void setShadowProperties() override;
    bool shadowIsLocked() const override { return false; }

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
    QVariantMap storedStyle() const override;
    QVariantMap viewValues() const override;
    void didFlatten() override { setThumbnailImageForEffects(); }

private:
    QVariantMap activeEdge() const;
    // Writes into the active edge's dictionary; nothing while no edge is chosen.
    void writeEdge(const QString &key, const QVariant &value);
    void postModification();

    RKPreviewedPicture mPreviewed;
};
