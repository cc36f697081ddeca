#pragma once

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "UI/Properties/Panels/RKPanel.h"

// The base of panels whose objects cast a shadow: the shadow's five values in a dictionary of their own,
// stored apart at "<class name>.kShadowProperty" and bound ahead of the panel's own entries.
class RKShadowPropertiesHandler : public RKPanel {
public:
    static inline const QString kShadowDictionaryName = QStringLiteral("mShadowPropDict");

    RKShadowPropertiesHandler(QString className, QString dictionaryName, QList<RKPanelField> fields);

    QVariantMap shadowPropDictionary() const override { return dictionary(kShadowDictionaryName); }
    void setShadowColor(const platform::Color &color) override;
    void setShadowHorizontalOffset(float offset);
    void setShadowVericalOffset(float offset);
    void setShadowOpacity(float opacity);
    void setShadowBlur(float blur);
    // The factory shadow: black, 2 across, -2 up, 0.6 opaque, 3 blur.
    void setShadowProperties();

    void setProperties() override;
    void saveProperties() override;
    QStringList bindableKeyPaths() const override;

private:
    void writeShadow(const QString &key, const QVariant &value);
};
