#pragma once

#include "Engine/Actions/RKBaseAction.h"

// One step forward in the z-order for the selection without the canvas and locked annotations.
class RKFrontLayer : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKFrontLayer"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};

// One step backward, the same way.
class RKBackLayer : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKBackLayer"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};
