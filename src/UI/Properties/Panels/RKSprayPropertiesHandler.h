#pragma once

#include "UI/Properties/Panels/RKPanel.h"

// The spray tool's panel: which pictures are sprayed, their size, how fast and how widely they come, their
// opacity, and for the coloured hearts a colour. It binds nothing: it sets the style of the next sprays.
class RKSprayPropertiesHandler : public RKPanel {
public:
    RKSprayPropertiesHandler();

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
};
