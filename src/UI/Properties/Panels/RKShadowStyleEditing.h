#pragma once

#include "Platform/Graphics/Color.h"

#include <QVariantMap>

// What the shadow window asks of a panel whose objects cast a shadow: its shadow values and a setter for
// each. Panels of other families (the edges) may answer it without being shadow panels.
class RKShadowStyleEditing {
public:
    virtual ~RKShadowStyleEditing() = default;

    virtual QVariantMap shadowStyle() const = 0;
    virtual void setShadowStyleColor(const platform::Color &color) = 0;
    virtual void setShadowHorizontalOffset(float offset) = 0;
    virtual void setShadowVericalOffset(float offset) = 0;
    virtual void setShadowOpacity(float opacity) = 0;
    virtual void setShadowBlur(float blur) = 0;
    // The factory shadow.
    virtual void setShadowProperties() = 0;
    // A panel showing a locked object keeps its values.
    virtual bool shadowIsLocked() const = 0;
};
