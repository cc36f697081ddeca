#include "Effects/RKAdjustEffectCreator.h"

#include "Effects/RKEffectKeys.h"
#include "Effects/RKFilterGroup.h"
#include "Engine/RKEngineClassRegistry.h"

QVariantMap RKAdjustEffectCreator::getProperties() const
{
    QVariantMap properties = RKEffectCreator::getProperties();
    properties.insert(kFilterCategoryId, kAdjustToolCategory);
    return properties;
}

bool RKAdjustEffectCreator::isEffectEquals(const RKEffect &effect) const
{
    const auto *group = dynamic_cast<const RKFilterGroup *>(&effect);
    return RKEffectCreator::isEffectEquals(effect) && group && group->filterCategory() == kAdjustToolCategory;
}

void ravikRegisterRKAdjustEffectCreator()
{
    RKEngineClassRegistry::registerEntryClass(QStringLiteral("RKAdjustEffectCreator"),
                                              RKEngineClassRegistry::entryFactoryOf<RKAdjustEffectCreator>());
}
