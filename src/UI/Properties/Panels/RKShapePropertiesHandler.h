#pragma once

#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"

// The shape tool's panel: eight kinds, four fill styles with the colour controls of the chosen one, the
// stroke's width, colour and dash, and the shadow. A selected shape is bound to it both ways, and the shape
// tool draws its next shape in its style.
class RKShapePropertiesHandler : public RKShadowPropertiesHandler {
public:
    RKShapePropertiesHandler();

    // The selected shape's own list, pair by pair.
    QStringList bindableKeyPaths() const override;

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
};
