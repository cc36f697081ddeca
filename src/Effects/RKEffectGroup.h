#pragma once

#include "Effects/RKEffectsBase.h"

#include <QMap>
#include <memory>

// An effect of several alternative items under numeric ids, of which those named in the on-state
// ("7&12": items 7 and 12, in that order) are applied one after the other. Subclasses answer the id
// range, the item class of each id, the panel key of the on-state, and make the items.
class RKEffectGroup : public RKEffectsBase {
public:
    RKEffectGroup();
    ~RKEffectGroup() override;

    QString className() const override { return QStringLiteral("RKEffectGroup"); }
    void initWithInfo(const QVariantMap &info) override;

    virtual int getStartMask() const { return 0; }
    virtual int getEndMask() const { return 0; }
    // Empty for no item.
    virtual QString getClassNameForItemWithId(const QString &itemId) const;
    virtual QString getItemStateKey() const { return {}; }
    virtual void setBasicProperties(const QVariantMap &info);

    void createGroupItemListFromPropertyGroup(const QVariantMap &info);
    // properties: the item's dictionary, or an invalid value for none.
    void addItem(const QString &itemId, const QVariant &properties);
    std::shared_ptr<RKEffect> itemWithId(const QString &itemId) const { return mGroupItems.value(itemId); }
    QStringList itemIds() const { return mGroupItems.keys(); }

    // A null string when no item is on.
    QString itemStates() const { return mOnStateItemIds; }
    void setItemStates(const QString &states);

    platform::CIImage imageWithEffectOnInput(const QVariantMap &input) const override;
    QMap<QString, platform::CIImage> imagesWithAllEffects(const platform::CIImage &image) override;

    QStringList bindableKeyPaths() const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;
    platform::KeyValueObject *objectForKey(const QString &key) const override;
    void setUndoManager(const std::shared_ptr<platform::UndoManager> &undoManager) override;

protected:
    // An item of the class for an info of one entry {id: properties}; null for a class the group cannot make.
    virtual std::shared_ptr<RKEffect> createItem(const QString &className, const QVariantMap &info) const;

private:
    class ItemTable;

    QMap<QString, std::shared_ptr<RKEffect>> mGroupItems;
    QString mOnStateItemIds;
    std::unique_ptr<ItemTable> mItemTable;
};
