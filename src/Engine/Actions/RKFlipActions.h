/*
 * Declares the two mirror actions, which differ only in name and in the axis they flip.
 */
#pragma once

#include "Engine/Actions/RKBaseAction.h"

// Mirrors every selected annotation that is not locked.
class RKFlipHorizontalAction : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKFlipHorizontalAction"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};

class RKFLipVerticalAction : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    // The capital L is part of the identifier: the registration uses the same spelling.
    QString className() const override { return QStringLiteral("RKFLipVerticalAction"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};
