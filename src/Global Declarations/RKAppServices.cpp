#include "Global Declarations/RKAppServices.h"

RKAppServices *RKAppServices::appServices()
{
    // Made once, thread-safely, and kept for the life of the process.
    static RKAppServices *const services = new RKAppServices();
    return services;
}

void RKAppServices::registerServiceObject(std::shared_ptr<QObject> object, const QString &key)
{
    mServiceObjects.insert(key, std::move(object));
}

void RKAppServices::unregisterService(const QString &key)
{
    mServiceObjects.remove(key);
}

std::shared_ptr<QObject> RKAppServices::serviceObjectForKey(const QString &key) const
{
    return mServiceObjects.value(key);
}
