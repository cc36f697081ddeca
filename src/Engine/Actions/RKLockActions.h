/*
 * Declares the pair of actions that lock and unlock the selection.
 */
#pragma once

#include "Engine/Actions/RKBaseAction.h"

// Locks every selected annotation, the canvas included.
class RKLockAction : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKLockAction"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};

// Clears the lock on every selected annotation, the canvas included.
class RKUnLockAction : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKUnLockAction"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};
