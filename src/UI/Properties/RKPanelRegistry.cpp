/*
 * Keeps a shared table from class name to factory and makes panels from it on request. Each public
 * call first has the registrations run, then takes the lock for its look at the table.
 */
#include "UI/Properties/RKPanelRegistry.h"

#include "Global Declarations/RKPropertiesHandler.h"
#include "Global Declarations/RKRegistrations.h"

#include <QMap>
#include <QMutex>

namespace {

struct Panels {
    QMutex mutex;
    QMap<QString, std::function<std::shared_ptr<RKPropertiesHandler>()>> factories;
};

Panels &panels()
{
    // Built on first use, so registration does not depend on the order in which static objects are
    // set up.
    static Panels shared;
    return shared;
}

} // namespace

bool RKPanelRegistry::registerKind(RKPanelKind kind)
{
    // Must come before the lock: a registration that leads back here would deadlock on the mutex,
    // which is not recursive.
    RKRegistrations::ensureRegistered();
    Panels &shared = panels();
    QMutexLocker locker(&shared.mutex);
    if (kind.className.isEmpty() || !kind.factory || shared.factories.contains(kind.className))
        return false;
    shared.factories.insert(kind.className, std::move(kind.factory));
    return true;
}

bool RKPanelRegistry::isRegisteredClass(const QString &className)
{
    RKRegistrations::ensureRegistered();
    Panels &shared = panels();
    QMutexLocker locker(&shared.mutex);
    return shared.factories.contains(className);
}

QStringList RKPanelRegistry::registeredClassNames()
{
    RKRegistrations::ensureRegistered();
    Panels &shared = panels();
    QMutexLocker locker(&shared.mutex);
    return shared.factories.keys();
}

std::shared_ptr<RKPropertiesHandler> RKPanelRegistry::createPanel(const QString &className)
{
    RKRegistrations::ensureRegistered();
    std::function<std::shared_ptr<RKPropertiesHandler>()> factory;
    {
        Panels &shared = panels();
        QMutexLocker locker(&shared.mutex);
        // An unknown name yields an empty function, which becomes a null panel below.
        factory = shared.factories.value(className);
    }
    // Made outside the lock: a panel may look up other panels while it is made.
    return factory ? factory() : nullptr;
}
