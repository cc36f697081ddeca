#include "Engine/DrawableObjects/RKAnnotationRegistry.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Global Declarations/RKKindTable.h"

namespace {

RKKindTable<RKAnnotationKind> &kinds()
{
    static RKKindTable<RKAnnotationKind> table;
    return table;
}

} // namespace

bool RKAnnotationRegistry::registerKind(RKAnnotationKind kind)
{
    return kinds().add(std::move(kind));
}

bool RKAnnotationRegistry::registerClass(const QString &className, Factory factory)
{
    return registerKind({className, std::move(factory)});
}

bool RKAnnotationRegistry::isRegisteredClass(const QString &className)
{
    return kindNamed(className) != nullptr;
}

QStringList RKAnnotationRegistry::registeredClassNames()
{
    return kinds().names();
}

const RKAnnotationKind *RKAnnotationRegistry::kindNamed(const QString &className)
{
    return kinds().named(className);
}

const RKAnnotationKind *RKAnnotationRegistry::kindForCreator(const QString &creatorClassName)
{
    return kinds().forCreator(creatorClassName);
}

QStringList RKAnnotationRegistry::propertyKeysOf(const QString &className)
{
    const RKAnnotationKind *kind = kindNamed(className);
    if (!kind)
        return {};
    if (kind->propertyKeys)
        return kind->propertyKeys();
    const auto object = kind->factory(nullptr, nullptr);
    return object ? object->bindableKeyPaths() : QStringList();
}

std::shared_ptr<RKDrawableObject>
RKAnnotationRegistry::createObject(const QString &className, std::shared_ptr<RKBaseLayer> layer,
                                   std::shared_ptr<RKBaseLayer> selectionLayer)
{
    const RKAnnotationKind *kind = kindNamed(className);
    return kind ? kind->factory(std::move(layer), std::move(selectionLayer)) : nullptr;
}
