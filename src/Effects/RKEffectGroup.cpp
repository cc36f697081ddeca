/*
 * Builds a group's items from its id range and runs a picture through those that are switched on,
 * each taking the previous one's output. The on-state is a string of ids joined by "&"; changing
 * it registers an undo step and tells the owner. Items share the group's undo manager and report
 * their changes through the group, so its revision covers theirs. Panels reach an item's values by
 * key paths that step through a small lookup object.
 */
#include "Effects/RKEffectGroup.h"

#include "Effects/RKEffectKeys.h"

namespace {

const QString kGroupItemsKey = QStringLiteral("mGroupItems");
const QString kItemStatesKey = QStringLiteral("itemStates");

} // namespace

// What "mGroupItems" steps into in a key path: the items by id.
class RKEffectGroup::ItemTable : public platform::KeyValueObject {
public:
    // For "mGroupItems.7.inputRadius" the group answers this table, the table answers item 7, and
    // the item handles "inputRadius".
    explicit ItemTable(const RKEffectGroup &group) : mGroup(group) {}
    platform::KeyValueObject *objectForKey(const QString &key) const override
    {
        // A bare pointer: the group's map keeps the item alive. Null for an id without an item.
        return mGroup.itemWithId(key).get();
    }

private:
    const RKEffectGroup &mGroup;
};

RKEffectGroup::RKEffectGroup() : mItemTable(std::make_unique<ItemTable>(*this))
{
}

// Defined here because destroying mItemTable needs the complete ItemTable, which the header only
// declares.
RKEffectGroup::~RKEffectGroup() = default;

void RKEffectGroup::initWithInfo(const QVariantMap &info)
{
    setBasicProperties(info);
    createGroupItemListFromPropertyGroup(info);
}

QString RKEffectGroup::getClassNameForItemWithId(const QString &itemId) const
{
    Q_UNUSED(itemId);
    return {};
}

void RKEffectGroup::setBasicProperties(const QVariantMap &info)
{
    Q_UNUSED(info);
    // Null, not just empty, is what stands for "no item is on".
    mOnStateItemIds = QString();
}

void RKEffectGroup::createGroupItemListFromPropertyGroup(const QVariantMap &info)
{
    // Both ends are included. An id the info lacks still gets its item, with an invalid value as
    // its properties.
    for (int i = getStartMask(); i <= getEndMask(); ++i) {
        const QString itemId = QString::number(i);
        addItem(itemId, info.value(itemId));
    }
}

void RKEffectGroup::addItem(const QString &itemId, const QVariant &properties)
{
    const QString className = getClassNameForItemWithId(itemId);
    if (className.isEmpty())
        return;
    std::shared_ptr<RKEffect> item = createItem(className, {{itemId, properties}});
    if (!item)
        return;
    item->setUndoManager(undoManager());
    // A change of an item counts as one of the group: the group's revision moves on and its owner
    // is told.
    item->setChangeHandler([this] { effectDidChange(); });
    mGroupItems.insert(itemId, item);
}

std::shared_ptr<RKEffect> RKEffectGroup::createItem(const QString &className, const QVariantMap &info) const
{
    Q_UNUSED(className);
    Q_UNUSED(info);
    return nullptr;
}

void RKEffectGroup::setItemStates(const QString &states)
{
    const QString previous = mOnStateItemIds;
    // The undo runs through this same function, so it registers a step in its turn and notifies
    // like any other change.
    registerUndo([this, previous] { setItemStates(previous); });
    mOnStateItemIds = states;
    didChangeValueForKey(kItemStatesKey);
    effectDidChange();
}

platform::CIImage RKEffectGroup::imageWithEffectOnInput(const QVariantMap &input) const
{
    platform::CIImage current = input.value(kInputImageKey).value<platform::CIImage>();
    if (mOnStateItemIds.isNull())
        return current;
    // For "7&12" item 7 gets the input picture and item 12 gets what item 7 made. Ids without an
    // item are skipped.
    for (const QString &itemId : mOnStateItemIds.split(u'&')) {
        if (const std::shared_ptr<RKEffect> item = mGroupItems.value(itemId))
            current = item->imageWithEffectOnInput({{kInputImageKey, QVariant::fromValue(current)},
                                                    {kViewScaleKey, input.value(kViewScaleKey, 1.0)}});
    }
    return current;
}

QMap<QString, platform::CIImage> RKEffectGroup::imagesWithAllEffects(const platform::CIImage &image)
{
    QMap<QString, platform::CIImage> previews;
    for (int i = getStartMask(); i <= getEndMask(); ++i) {
        const QString itemId = QString::number(i);
        setItemStates(itemId);
        const platform::CIImage out = imageWithEffectOnInput({{kInputImageKey, QVariant::fromValue(image)}});
        // An item that gives no image is shown as the plain picture, so each id of the range has
        // an entry.
        previews.insert(itemId, out.isNull() ? image : out);
    }
    return previews;
}

QStringList RKEffectGroup::bindableKeyPaths() const
{
    QStringList paths = RKEffectsBase::bindableKeyPaths();
    paths.append(kItemStatesKey);
    for (int i = getStartMask(); i <= getEndMask(); ++i) {
        const QString itemId = QString::number(i);
        if (const std::shared_ptr<RKEffect> item = mGroupItems.value(itemId))
            for (const QString &key : item->bindableKeyPaths())
                paths.append(QStringLiteral("%1.%2.%3").arg(kGroupItemsKey, itemId, key));
    }
    return paths;
}

QVariant RKEffectGroup::valueForKey(const QString &key) const
{
    if (key == kItemStatesKey)
        return mOnStateItemIds.isNull() ? QVariant() : QVariant(mOnStateItemIds);
    return RKEffectsBase::valueForKey(key);
}

void RKEffectGroup::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == kItemStatesKey) {
        // The panel gives its active item id as a number or a string.
        setItemStates(value.isValid() && !value.isNull() ? value.toString() : QString());
        return;
    }
    RKEffectsBase::setValueForKey(value, key);
}

platform::KeyValueObject *RKEffectGroup::objectForKey(const QString &key) const
{
    if (key == kGroupItemsKey)
        return mItemTable.get();
    return RKEffectsBase::objectForKey(key);
}

void RKEffectGroup::setUndoManager(const std::shared_ptr<platform::UndoManager> &undoManager)
{
    // The base goes first, so that items added later take the new manager from undoManager();
    // existing ones are moved over below.
    RKEffectsBase::setUndoManager(undoManager);
    for (const std::shared_ptr<RKEffect> &item : mGroupItems)
        item->setUndoManager(undoManager);
}
