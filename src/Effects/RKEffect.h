#pragma once

#include "UI/Properties/RKBindable.h"

#include <QString>

// The base of a document's whole-image effects: each knows the id of the effect that made it, by which
// the engine finds its panel.
class RKEffect : public RKBindable {
public:
    RKEffect() = default;
    ~RKEffect() override = default;

    virtual QString className() const { return QStringLiteral("RKEffect"); }
    QString toolId() const { return mToolId; }
    void setToolId(const QString &toolId) { mToolId = toolId; }

private:
    QString mToolId;
};
