#include "Effects/RKEffectRegistry.h"

#include "Effects/RKEffect.h"
#include "Global Declarations/RKKindTable.h"

namespace {

RKKindTable<RKEffectKind> &kinds()
{
    static RKKindTable<RKEffectKind> table;
    return table;
}

} // namespace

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
