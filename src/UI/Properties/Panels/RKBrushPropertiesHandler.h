#pragma once

#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"

// The brush tool's panel: the brush size, its colour, the shadow switch and the shadow's customise
// button. For a brush the stroke colour of a mixed selection is the brush's colour.
class RKBrushPropertiesHandler : public RKShadowPropertiesHandler {
public:
    RKBrushPropertiesHandler();

    bool takesChange(const QString &key, const QVariant &value) const override;

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
};
