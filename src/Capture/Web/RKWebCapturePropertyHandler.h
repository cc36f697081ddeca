#pragma once

#include "Capture/RKCaptureStylePropertiesHandler.h"

// The style every marked area of a web page is made with: a rectangle that clears the dimming inside
// it and draws the capture border, in the page's flipped coordinates. Web capture has no property panel.
class RKWebCapturePropertyHandler : public RKCaptureStylePropertiesHandler {
public:
    RKWebCapturePropertyHandler();

    void setDefaultShapeProperty();
};
