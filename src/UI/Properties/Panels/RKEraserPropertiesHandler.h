#pragma once

#include "UI/Properties/Panels/RKPanel.h"

// The eraser tool's panel: the eraser's width in pixels. It binds to no annotation.
class RKEraserPropertiesHandler : public RKPanel {
public:
    RKEraserPropertiesHandler();
};
