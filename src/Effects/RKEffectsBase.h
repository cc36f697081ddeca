#pragma once

#include "Effects/RKEffect.h"

#include <QVariantMap>

// The common base of the document's effects: made from the tool's property dictionary, passing images
// through unchanged until a subclass says otherwise.
class RKEffectsBase : public RKEffect {
public:
    RKEffectsBase() = default;

    QString className() const override { return QStringLiteral("RKEffectsBase"); }
    // The base ignores the info.
    virtual void initWithInfo(const QVariantMap &info) { Q_UNUSED(info); }
};
