#pragma once

#include "Engine/Actions/RKBaseAction.h"

#include <QColor>
#include <optional>

// Gives the colour panel's colour to every selected annotation that takes one (not blurs or text boxes).
class RKColorChangeAction : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKColorChangeAction"); }
    void executeActionWithInfo(const QVariantMap &info) override;
    // The colour the sender under "ColorChange" carries: a colour dialog's current colour, or a colour.
    static std::optional<QColor> senderColor(const QVariant &sender);
};
