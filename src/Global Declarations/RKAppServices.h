#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

// Service objects by key, so that a component reaches the update handler or the device-link handler
// without holding a reference to its owner. The registry keeps its objects alive while they are registered.
// Main thread only.
class RKAppServices {
public:
    static RKAppServices *appServices();

    RKAppServices(const RKAppServices &) = delete;
    RKAppServices &operator=(const RKAppServices &) = delete;

    // Replaces any object under the key.
    void registerServiceObject(std::shared_ptr<QObject> object, const QString &key);
    void unregisterService(const QString &key);
    std::shared_ptr<QObject> serviceObjectForKey(const QString &key) const;

    // The object under the key when it is a T.
    template <typename T> std::shared_ptr<T> serviceForKey(const QString &key) const
    {
        return std::dynamic_pointer_cast<T>(serviceObjectForKey(key));
    }

private:
    RKAppServices() = default;

    QHash<QString, std::shared_ptr<QObject>> mServiceObjects;
};

inline const QString kAppUpdateServiceKey = QStringLiteral("AppUpdate");
inline const QString kCompanionService = QStringLiteral("CompanionServicee");
