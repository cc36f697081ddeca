#pragma once

#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "UI/Properties/Panels/RKPanel.h"
#include "UI/Properties/Panels/RKShadowStyleEditing.h"

// The base of panels whose objects cast a shadow: the shadow's five values in a dictionary of their own,
// stored apart at "<class name>.kShadowProperty" and bound ahead of the panel's own entries. Its customise
// button opens the shadow window on it.
class RKShadowPropertiesHandler : public RKPanel, public RKShadowStyleEditing {
public:
    static inline const QString kShadowDictionaryName = QStringLiteral("mShadowPropDict");
    // The customise button's key: an action, never stored.
    static inline const QString kShadowCustomiseKey = QStringLiteral("kShadowCustomise");
    // The row of the customise button, enabled while the shadow is on.
    static RKPanelField customiseField();

    RKShadowPropertiesHandler(QString className, QString dictionaryName, QList<RKPanelField> fields);

    QVariantMap shadowPropDictionary() const override { return dictionary(kShadowDictionaryName); }
    void setShadowColor(const platform::Color &color) override;
    void setShadowHorizontalOffset(float offset) override;
    void setShadowVericalOffset(float offset) override;
    void setShadowOpacity(float opacity) override;
    void setShadowBlur(float blur) override;
    // The factory shadow: black, 2 across, -2 up, 0.6 opaque, 3 blur.
    void setShadowProperties() override;
    QVariantMap shadowStyle() const override { return shadowPropDictionary(); }
    void setShadowStyleColor(const platform::Color &color) override { setShadowColor(color); }
    bool shadowIsLocked() const override { return annotationIsLocked(); }
    // A locked object's panel hides the shadow window.
    void updateShadowInspectorForLockedAnnotation() override;

    void setProperties() override;
    void saveProperties() override;
    QStringList bindableKeyPaths() const override;

protected:
    void controlChanged(const QString &key, const QVariant &value) override;

private:
    void writeShadow(const QString &key, const QVariant &value);
};
