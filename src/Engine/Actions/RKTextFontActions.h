#pragma once

#include "Engine/Actions/RKBaseAction.h"

#include <QVariant>

// Annotations that take the font panel's text attributes (underline, strike-through, colours) adopt
// this.
class RKFontAttributesReceiver {
public:
    virtual ~RKFontAttributesReceiver() = default;
    virtual void changeAttributes(const QVariant &sender) = 0;
};

// Gives the font panel's font to every selected annotation that is not locked and not a blur.
class RKTextFontChangeAction : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKTextFontChangeAction"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};

// Gives the font panel's attributes to the annotations that take them; only the font panel sends them.
class RKTextFontAttributesChangeAction : public RKBaseAction {
public:
    using RKBaseAction::RKBaseAction;
    QString className() const override { return QStringLiteral("RKTextFontAttributesChangeAction"); }
    void executeActionWithInfo(const QVariantMap &info) override;
};
