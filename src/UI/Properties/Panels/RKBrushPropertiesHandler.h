#pragma once

#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"

// The brush tool's panel: the brush size, its colour and the shadow switch.
class RKBrushPropertiesHandler : public RKShadowPropertiesHandler {
public:
    RKBrushPropertiesHandler();
};
