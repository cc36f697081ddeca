#pragma once

#include "Effects/RKEffectCreator.h"

// The filter tool: a filter group of the filters (category 4), made when the tool begins, with the
// centre of every filter that has one placed at the canvas centre. Leaving the tool clears the effects'
// own history only.
class RKFilterEffectCreator : public RKEffectCreator {
public:
    using RKEffectCreator::RKEffectCreator;

    QString className() const override { return QStringLiteral("RKFilterEffectCreator"); }
    QString getProductClassName() const override { return QStringLiteral("RKFilterGroup"); }
    QVariantMap getProperties() const override;
    bool isEffectEquals(const RKEffect &effect) const override;

    void beginEventHandler() override;
    void resignEventHandler() override;
    void executeActionWithInfo(const QVariantMap &info) override;

protected:
    QString defaultToolId() const override { return QStringLiteral("2001"); }
};
