/*
 * Keeps one process-wide map from class name to factory for handlers, creators and actions, and
 * hands every panel call on to the panel registry. The entry methods call ensureRegistered before
 * they take the lock, because registration functions come back through registerEntryClass and the
 * mutex is not recursive. Creation looks the factory up under the lock and runs it after release.
 */
#include "Engine/RKEngineClassRegistry.h"

#include "Global Declarations/RKPropertiesHandler.h"
#include "Global Declarations/RKRegistrations.h"
#include "UI/Properties/RKPanelRegistry.h"

#include <QMap>
#include <QMutex>

namespace {

struct Registry {
    QMutex mutex;
    QMap<QString, RKEngineClassRegistry::EntryFactory> entries;
};

// Filled by each handler's, creator's and action's registration function in its own file.
Registry &registry()
{
    static Registry shared;
    return shared;
}

} // namespace

bool RKEngineClassRegistry::registerEntryClass(const QString &className, EntryFactory factory)
{
    RKRegistrations::ensureRegistered();
    Registry &shared = registry();
    QMutexLocker locker(&shared.mutex);
    // The first registration of a name stands: a repeated name, an empty name or an empty factory
    // leaves the map as it was.
    if (className.isEmpty() || !factory || shared.entries.contains(className))
        return false;
    shared.entries.insert(className, std::move(factory));
    return true;
}

bool RKEngineClassRegistry::registerPanelClass(const QString &className, PanelFactory factory)
{
    return RKPanelRegistry::registerKind({className, std::move(factory)});
}

bool RKEngineClassRegistry::isEntryClass(const QString &className)
{
    RKRegistrations::ensureRegistered();
    Registry &shared = registry();
    QMutexLocker locker(&shared.mutex);
    return shared.entries.contains(className);
}

bool RKEngineClassRegistry::isPanelClass(const QString &className)
{
    return RKPanelRegistry::isRegisteredClass(className);
}

std::shared_ptr<IAction> RKEngineClassRegistry::createEntry(const QString &className,
                                                            RKObjectCreatorDataSource *dataSource)
{
    RKRegistrations::ensureRegistered();
    EntryFactory factory;
    {
        Registry &shared = registry();
        QMutexLocker locker(&shared.mutex);
        // An unknown name yields an empty factory, which becomes a null result below; the copy
        // stays usable once the lock is gone.
        factory = shared.entries.value(className);
    }
    // Made outside the lock: a new entry may ask for the engine, which may be making its tables.
    return factory ? factory(dataSource) : nullptr;
}

std::shared_ptr<RKPropertiesHandler> RKEngineClassRegistry::createPanel(const QString &className)
{
    return RKPanelRegistry::createPanel(className);
}
