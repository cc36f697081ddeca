#pragma once

#include "Effects/RKEffectGroup.h"

// The edge tool's effect: the items 1 (blur), 2 (torn), 3 (sine), 4 (saw tooth) and 5 (outline), the
// active one named by the panel under "kEdgeStateKey". Its stored form is an empty property element.
class RKEdgeGroup : public RKEffectGroup {
public:
    static constexpr int kEdgeStartMask = 1;
    static constexpr int kEdgeEndMask = 5;

    QString className() const override { return QStringLiteral("RKEdgeGroup"); }
    int getStartMask() const override { return kEdgeStartMask; }
    int getEndMask() const override { return kEdgeEndMask; }
    QString getClassNameForItemWithId(const QString &itemId) const override;
    QString getItemStateKey() const override;

protected:
    std::shared_ptr<RKEffect> createItem(const QString &className, const QVariantMap &info) const override;
};
