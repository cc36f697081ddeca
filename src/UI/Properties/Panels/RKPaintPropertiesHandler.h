#pragma once

#include "UI/Properties/Panels/RKPanel.h"

// The paint bucket's panel: the paint colour, the colour tolerance of the fill and the shadow switch.
// Only the tolerance is bound to a selected paint annotation.
class RKPaintPropertiesHandler : public RKPanel {
public:
    RKPaintPropertiesHandler();
};
