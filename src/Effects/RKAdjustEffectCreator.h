#pragma once

#include "Effects/RKEffectCreator.h"

// The adjust tool: a filter group of the adjustments (category 5).
class RKAdjustEffectCreator : public RKEffectCreator {
public:
    using RKEffectCreator::RKEffectCreator;

    QString className() const override { return QStringLiteral("RKAdjustEffectCreator"); }
    QString getProductClassName() const override { return QStringLiteral("RKFilterGroup"); }
    QVariantMap getProperties() const override;
    bool isEffectEquals(const RKEffect &effect) const override;

protected:
    QString defaultToolId() const override { return QStringLiteral("2002"); }
};
