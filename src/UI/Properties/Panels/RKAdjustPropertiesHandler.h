#pragma once

#include "UI/Properties/Panels/RKEffectPanel.h"

#include <optional>

// The adjust effect's panel: exposure, contrast, saturation, tint, sharpness and noise reduction of the
// whole picture, each a slider over one filter item of the effect, with reset, copy, paste and flatten.
// An adjustment is applied once touched; the touched items are kept in the order first touched.
class RKAdjustPropertiesHandler : public RKEffectPanel {
public:
    static inline const QString kFilterStateKey = QStringLiteral("FilterState");
    static inline const QString kCopyButtonKey = QStringLiteral("mCopyButton");
    static inline const QString kPasteButtonKey = QStringLiteral("mPasteButton");
    // The sliders, by the adjustment they move.
    static inline const QString kExposureKey = QStringLiteral("mExposureSlider");
    static inline const QString kContrastKey = QStringLiteral("mContrastSlider");
    static inline const QString kSaturationKey = QStringLiteral("mSaturationSlider");
    static inline const QString kTintKey = QStringLiteral("mTintSlider");
    static inline const QString kSharpnessKey = QStringLiteral("mSharpnessSlider");
    static inline const QString kNoiseKey = QStringLiteral("mNoiseSlider");
    // Single-precision bounds, widened: their difference is 0.20000004768371582.
    static constexpr double kMaxContrastValue = double(1.1f);
    static constexpr double kMinContrastValue = double(0.9f);

    RKAdjustPropertiesHandler();

    QStringList bindableKeyPaths() const override;
    bool isEffectDirty() const override;
    void setEffectDirty(bool flag) override { mIsEffectApplied = flag; }
    // All six sliders at their neutral places.
    bool isPropertyValuesOriginal() const;
    // Adds the item to the touched list, once.
    void setActiveItemId(int itemId);
    void copyAdjustProperties();
    void pasteAdjustProperties();

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
    QVariantMap storedStyle() const override;
    QVariantMap viewValues() const override;
    bool canFlatten() const override { return !isPropertyValuesOriginal(); }
    void didFlatten() override { mIsEffectApplied = false; }

private:
    QVariantMap mDefaults;
    std::optional<QVariantMap> mCopy;
    mutable bool mIsEffectApplied = false;
};
