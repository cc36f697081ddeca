#pragma once

#include "Effects/RKEffectGroup.h"

// The group of the filter tool (category 4: the filters 6 to 32) and of the adjust tool (any other
// category: the adjustments 0 to 5), every item an RKFilter.
class RKFilterGroup : public RKEffectGroup {
public:
    QString className() const override { return QStringLiteral("RKFilterGroup"); }

    int filterCategory() const { return mFilterCategory; }
    void setFilterCategory(const QVariant &category) { mFilterCategory = category.toInt(); }

    void setBasicProperties(const QVariantMap &info) override;
    QString getItemStateKey() const override;
    int getStartMask() const override;
    int getEndMask() const override;
    QString getClassNameForItemWithId(const QString &itemId) const override;

protected:
    std::shared_ptr<RKEffect> createItem(const QString &className, const QVariantMap &info) const override;

private:
    qint32 mFilterCategory = 0;
};
