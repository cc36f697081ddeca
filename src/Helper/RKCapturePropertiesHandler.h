#pragma once

#include "Capture/RKCaptureStylePropertiesHandler.h"

// Style keys of the capture areas that no annotation reads.
inline const QString kOpacityKey = QStringLiteral("kOpacityKey");
inline const QString kKnobStrokeColorKey = QStringLiteral("kKnobStrokeColorKey");
inline const QString kKnobFillColorKey = QStringLiteral("kKnobFillColorKey");

// The style of the capture tool's new areas and windows: a clear inside with a light grey outline.
class RKCapturePropertiesHandler : public RKCaptureStylePropertiesHandler {
public:
    RKCapturePropertiesHandler();

    void setDefaultShapeProperty();
};
