/*
 * Keeps two separate tables, one of whole-image effects and one of the items that groups hold, and
 * makes objects by running the factory stored under a class name. Because the tables are apart,
 * asking for an effect by an item's class finds nothing. Items are also looked up by group and id,
 * which goes through the group's sorted list.
 */
#include "Effects/RKEffectRegistry.h"

#include "Effects/RKEffect.h"
#include "Global Declarations/RKKindTable.h"

#include <algorithm>

namespace {

RKKindTable<RKEffectKind> &kinds()
{
    // Built on the first call, so a registration finds the table however early it runs.
    static RKKindTable<RKEffectKind> table;
    return table;
}

RKKindTable<RKEffectItemKind> &items()
{
    static RKKindTable<RKEffectItemKind> table;
    return table;
}

} // namespace

bool RKEffectRegistry::registerItem(RKEffectItemKind item)
{
    return !item.groupClassName.isEmpty() && items().add(std::move(item));
}

QList<const RKEffectItemKind *> RKEffectRegistry::itemsOf(const QString &groupClassName)
{
    QList<const RKEffectItemKind *> found;
    for (const QString &name : items().names()) {
        const RKEffectItemKind *item = items().named(name);
        if (item->groupClassName == groupClassName)
            found.append(item);
    }
    // Stable, so items sharing an id keep the order of names(), and itemWithId() answers the first
    // of them.
    std::stable_sort(found.begin(), found.end(), [](const RKEffectItemKind *a, const RKEffectItemKind *b) {
        return a->itemId < b->itemId;
    });
    return found;
}

const RKEffectItemKind *RKEffectRegistry::itemWithId(const QString &groupClassName, int itemId)
{
    for (const RKEffectItemKind *item : itemsOf(groupClassName))
        if (item->itemId == itemId)
            return item;
    return nullptr;
}

std::shared_ptr<RKEffect> RKEffectRegistry::createItem(const QString &groupClassName,
                                                       const QString &className)
{
    const RKEffectItemKind *item = items().named(className);
    // The class must also belong to the asking group; another group's item gives null.
    return item && item->groupClassName == groupClassName ? item->factory() : nullptr;
}

bool RKEffectRegistry::registerKind(RKEffectKind kind)
{
    return kinds().add(std::move(kind));
}

const RKEffectKind *RKEffectRegistry::kindNamed(const QString &className)
{
    return kinds().named(className);
}

const RKEffectKind *RKEffectRegistry::kindForCreator(const QString &creatorClassName)
{
    return kinds().forCreator(creatorClassName);
}

QStringList RKEffectRegistry::registeredClassNames()
{
    return kinds().names();
}

std::shared_ptr<RKEffect> RKEffectRegistry::createEffect(const QString &className)
{
    const RKEffectKind *kind = kindNamed(className);
    return kind ? kind->factory() : nullptr;
}
