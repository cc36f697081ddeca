#pragma once

#include "UI/Properties/Panels/RKEffectPanel.h"

// The skew effect's panel: the whole picture's horizontal and vertical perspective angles and shears, a
// reset and the flatten button. The skew effect follows the four values through bindings.
class RKSkewPropertiesHandler : public RKEffectPanel {
public:
    static inline const QString kHorizontalPerspectiveAngleKey = QStringLiteral("HorizontalPerspectiveAngle");
    static inline const QString kVerticalPerspectiveAngleKey = QStringLiteral("VerticalPerspectiveAngle");
    static inline const QString kHorizontalShearAngleKey = QStringLiteral("HorizontalShearAngle");
    static inline const QString kVerticalShearAngleKey = QStringLiteral("VerticalShearAngle");
    // A shear slider's position is the shear times this.
    static constexpr double kSkewScaleFactor = 45.0;

    RKSkewPropertiesHandler();

    // Dirty after a slider moved, until a flatten, or until the sliders are back at 0.
    bool isEffectDirty() const override;
    void setEffectDirty(bool flag) override { mIsSkewApplied = flag; }
    bool isPropertyValuesOriginal() const;

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
    QVariantMap storedStyle() const override;
    bool canFlatten() const override { return !isPropertyValuesOriginal(); }
    void didFlatten() override { mIsSkewApplied = false; }

private:
    mutable bool mIsSkewApplied = false;
};
