#pragma once

#include "Engine/Actions/RKBaseAction.h"

// Flattens the active document, or lets the active handler apply itself when it flattens on its own.
class RKFlattenAction : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKFlattenAction"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};
