#pragma once

#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"

// The callout tool's panel: eight kinds, the fill styles a callout takes (radial, plain, glossy, none)
// with the colour controls of the chosen one, the stroke's width, colour and dash, and the shadow. A
// selected callout is bound to it both ways, and the callout tool draws its next callout in its style.
class RKCalloutPropertiesHandler : public RKShadowPropertiesHandler {
public:
    RKCalloutPropertiesHandler();

    // The selected callout's own list, pair by pair.
    QStringList bindableKeyPaths() const override;

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
};
