#pragma once

#include "Engine/Actions/RKBaseAction.h"

// The palette's modes, kept as the active document's selected action: 0 organizer, 1 tools, 2 effects.
class RKEffectAction : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKEffectAction"); }
    // Effects mode: the selection goes and the document shows its flat picture.
    void executeActionWithInfo(const QVariantMap &info) override;
};

class RKToolAction : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKToolAction"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};

class RKOrganizerAction : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKOrganizerAction"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};
