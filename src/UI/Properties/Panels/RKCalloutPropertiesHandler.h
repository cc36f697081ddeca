#pragma once

#include "UI/Properties/Panels/RKFilledShapePropertiesHandler.h"

// The callout tool's panel: eight kinds, the fill styles a callout takes (radial, plain, glossy, none)
// with the colour controls of the chosen one, the stroke's width, colour and dash, the shadow, and the
// text style section. A selected callout is bound to it both ways, and the callout tool draws its next
// callout in its style. The two picture kinds (bang and pow) take no style: their controls are disabled
// and the text section is gone while one of them is shown.
class RKCalloutPropertiesHandler : public RKFilledShapePropertiesHandler {
public:
    RKCalloutPropertiesHandler();

    // The selected callout's own list, pair by pair, its text style last.
    QStringList bindableKeyPaths() const override;

protected:
    bool kindHasText() const override;
    // A picture kind leaves only the kind cells enabled.
    void validateKindControls() override;
};
