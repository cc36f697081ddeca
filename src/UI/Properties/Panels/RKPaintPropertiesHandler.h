#pragma once

#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"

// The paint bucket's panel: the paint colour, the colour tolerance of the fill and the shadow switch,
// whose customise button edits the fill's shadow in the shadow window. Only the tolerance is bound to a
// selected paint annotation.
class RKPaintPropertiesHandler : public RKShadowPropertiesHandler {
public:
    RKPaintPropertiesHandler();

    QStringList bindableKeyPaths() const override;
};
