#include "Effects/RKEdgeGroup.h"

#include "Effects/RKEdge.h"
#include "Effects/RKEffectRegistry.h"

QString RKEdgeGroup::getClassNameForItemWithId(const QString &itemId) const
{
    // Each edge registers itself as an item of this group; "no edge" and ids no edge has are the plain
    // edge.
    const RKEffectItemKind *item = RKEffectRegistry::itemWithId(className(), itemId.toInt());
    return item ? item->className : QStringLiteral("RKEdge");
}

QString RKEdgeGroup::getItemStateKey() const
{
    return kEdgeStateKey;
}

std::shared_ptr<RKEffect> RKEdgeGroup::createItem(const QString &className, const QVariantMap &info) const
{
    auto item = std::dynamic_pointer_cast<RKEdge>(RKEffectRegistry::createItem(this->className(), className));
    if (!item)
        item = std::make_shared<RKEdge>();
    item->initWithInfo(info);
    return item;
}

void ravikRegisterRKEdgeGroup()
{
    RKEffectRegistry::registerKind({QStringLiteral("RKEdgeGroup"), RKEffectRegistry::factoryOf<RKEdgeGroup>(),
                                    QStringLiteral("RKEdgeEffectCreator"),
                                    QStringLiteral("RKEdgesPropertiesHandler")});
}
