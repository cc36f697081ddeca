#pragma once

#include "UI/Properties/Panels/RKFilledShapePropertiesHandler.h"

// The shape tool's panel: eight kinds, four fill styles with the colour controls of the chosen one, the
// stroke's width, colour and dash, the shadow, and the style of the text a shape carries (the pentagon and
// the custom kind carry none). A selected shape is bound to it both ways, and the shape tool draws its next
// shape in its style.
class RKShapePropertiesHandler : public RKFilledShapePropertiesHandler {
public:
    RKShapePropertiesHandler();

    // The selected shape's own list, pair by pair, its text style last.
    QStringList bindableKeyPaths() const override;

protected:
    bool kindHasText() const override;
};
