#pragma once

#include "UI/Properties/Panels/RKPanel.h"

// The stamp tool's panel: which stamp and its colour, bound both ways to a selected stamp.
class RKStampPropertiesHandler : public RKPanel {
public:
    RKStampPropertiesHandler();
};
