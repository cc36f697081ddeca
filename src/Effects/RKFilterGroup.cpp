/*
 * Tells the general group code which item ids, state key and item class to use for filters and
 * adjustments. One class serves both tools: the category taken from the basic properties selects
 * the id range, so it has to be set before the range is asked for.
 */
#include "Effects/RKFilterGroup.h"

#include "Effects/RKEffectKeys.h"
#include "Effects/RKEffectRegistry.h"
#include "Effects/RKFilter.h"

void RKFilterGroup::setBasicProperties(const QVariantMap &info)
{
    RKEffectGroup::setBasicProperties(info);
    // A missing category converts to 0, which selects the adjustments.
    setFilterCategory(info.value(kFilterCategoryId));
}

QString RKFilterGroup::getItemStateKey() const
{
    return kFilterStateKey;
}

int RKFilterGroup::getStartMask() const
{
    return mFilterCategory == kFilterToolCategory ? kFilterStartMask : kAdjustStartMask;
}

int RKFilterGroup::getEndMask() const
{
    return mFilterCategory == kFilterToolCategory ? kFilterEndMask : kAdjustEndMask;
}

QString RKFilterGroup::getClassNameForItemWithId(const QString &itemId) const
{
    Q_UNUSED(itemId);
    return QStringLiteral("RKFilter");
}

std::shared_ptr<RKEffect> RKFilterGroup::createItem(const QString &className, const QVariantMap &info) const
{
    // Only the class name given by getClassNameForItemWithId is made here; another name yields
    // null.
    if (className != QStringLiteral("RKFilter"))
        return nullptr;
    return std::make_shared<RKFilter>(info);
}

void ravikRegisterRKFilterGroup()
{
    RKEffectRegistry::registerKind(
        {QStringLiteral("RKFilterGroup"), RKEffectRegistry::factoryOf<RKFilterGroup>(),
         QStringLiteral("RKFilterEffectCreator"), QStringLiteral("RKFilterPropertiesHandler")});
}
