#pragma once

#include "UI/Properties/Panels/RKPanel.h"

// The skew effect's panel: the whole picture's horizontal and vertical perspective angles and shears, a
// reset and the flatten button. The skew effect follows the four values through bindings. Its values
// start afresh each time the effect starts and after each flatten; nothing is stored.
class RKSkewPropertiesHandler : public RKPanel {
public:
    static inline const QString kHorizontalPerspectiveAngleKey = QStringLiteral("HorizontalPerspectiveAngle");
    static inline const QString kVerticalPerspectiveAngleKey = QStringLiteral("VerticalPerspectiveAngle");
    static inline const QString kHorizontalShearAngleKey = QStringLiteral("HorizontalShearAngle");
    static inline const QString kVerticalShearAngleKey = QStringLiteral("VerticalShearAngle");
    static inline const QString kResetButtonKey = QStringLiteral("mResetButton");
    static inline const QString kFlattenButtonKey = QStringLiteral("mFlattenDoneButton");
    // A shear slider's position is the shear times this.
    static constexpr double kSkewScaleFactor = 45.0;

    RKSkewPropertiesHandler();

    void saveProperties() override {}
    // Dirty after a slider moved, until a flatten, or until the sliders are back at 0.
    bool isEffectDirty() const override;
    void setEffectDirty(bool flag) override { mIsSkewApplied = flag; }
    void flattenDidEnd() override;
    void flattenTheImage();
    bool isPropertyValuesOriginal() const;

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
    QVariantMap storedStyle() const override;

private:
    mutable bool mIsSkewApplied = false;
};
