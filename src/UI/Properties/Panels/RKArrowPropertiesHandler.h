#pragma once

#include "UI/Properties/Panels/RKShadowPropertiesHandler.h"

// The arrow tool's panel: the line panel's rows with arrow kinds, and whether the arrow has two heads.
class RKArrowPropertiesHandler : public RKShadowPropertiesHandler {
public:
    RKArrowPropertiesHandler();

    void setDoubleEndedState(bool doubleEnded) override;
    std::optional<bool> getDoubleEndedState() const override;

protected:
    void controlChanged(const QString &key, const QVariant &value) override;
};
