/*
 * Ties the skew tool to its effect by naming the effect class and the default tool id.
 */
#pragma once

#include "Effects/RKEffectCreator.h"

// The skew tool: one skew effect per document.
class RKSkewEffectCreator : public RKEffectCreator {
public:
    using RKEffectCreator::RKEffectCreator;

    QString className() const override { return QStringLiteral("RKSkewEffectCreator"); }
    // Must equal the name under which RKSkewEffect registers itself.
    QString getProductClassName() const override { return QStringLiteral("RKSkewEffect"); }

protected:
    QString defaultToolId() const override { return QStringLiteral("2003"); }
};
