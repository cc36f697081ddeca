#include "Engine/DrawableObjects/RKAnnotationRegistry.h"

#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Global Declarations/RKKindTable.h"

#include <QHash>
#include <QMutex>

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

namespace {
const RKKindCapabilities &neutralCapabilities()
{
    static const RKKindCapabilities neutral;
    return neutral;
}
} // namespace

const RKKindCapabilities &RKAnnotationRegistry::ownCapabilitiesOf(const RKDrawableObject &object)
{
    const RKAnnotationKind *own = kindNamed(object.className());
    return own ? own->capabilities : neutralCapabilities();
}

const RKKindCapabilities &RKAnnotationRegistry::capabilitiesOf(const RKDrawableObject &object)
{
    const RKKindCapabilities &neutral = neutralCapabilities();
    const QString className = object.className();
    if (const RKAnnotationKind *own = kindNamed(className))
        return own->capabilities;
    // A class of its own (the helper's capture shapes, test kinds) takes those of the kind it is a kind of;
    // looked up once per class.
    static QMutex lock;
    static QHash<QString, const RKKindCapabilities *> inherited;
    static qsizetype kindsSeen = 0;
    const QStringList names = kinds().names();
    QMutexLocker locker(&lock);
    // A kind registered since then may be the nearer one.
    if (names.size() != kindsSeen) {
        inherited.clear();
        kindsSeen = names.size();
    }
    const auto known = inherited.constFind(className);
    if (known != inherited.constEnd())
        return **known;
    const RKKindCapabilities *found = &neutral;
    for (const QString &name : names)
        if (object.isKindOfClass(name)) {
            found = &kindNamed(name)->capabilities;
            break;
        }
    inherited.insert(className, found);
    return *found;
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
