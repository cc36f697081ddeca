#pragma once

#include "Engine/DrawableObjects/RKBlur.h"
#include "UI/Properties/Panels/RKPanel.h"

// The blur tool's panel: the kind of blur and its intensity (the radius, or the square's size of a
// pixellation), the tool's remembered style, bound to the one selected blur annotation.
class RKBlurPropertiesHandler : public RKPanel {
public:
    RKBlurPropertiesHandler();

    // The kinds of blur, by their tags, as every pop-up of them offers them.
    static QList<std::pair<int, QString>> blurTypeChoices();

    std::optional<int> getBlurType() const override { return styleValue(kBlurTypeKey).toInt(); }
    std::optional<int> getBlurIntensity() const override { return styleValue(kBlurIntensityKey).toInt(); }
};
