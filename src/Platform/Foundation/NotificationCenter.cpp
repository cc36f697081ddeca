#include "Platform/Foundation/NotificationCenter.h"

#include "Platform/Foundation/MainThread.h"

#include <atomic>

namespace platform {

struct NotificationCenter::Registration {
    ObserverToken token;
    QString name;
    const void *object;
    const void *owner;
    Callback callback;
    // Cleared on removal, so a post that already picked this registration skips it.
    std::atomic<bool> active{true};
};

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Never destroyed: observers may still remove themselves while the program exits.
    static NotificationCenter *center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(const QString &name, const void *object, Callback callback,
                                              const void *owner)
{
    auto registration = std::make_shared<Registration>();
    registration->name = name;
    registration->object = object;
    registration->owner = owner;
    registration->callback = std::move(callback);
    QMutexLocker locker(&mMutex);
    registration->token = ObserverToken(++mLastToken);
    mRegistrations.push_back(registration);
    return registration->token;
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    QMutexLocker locker(&mMutex);
    std::erase_if(mRegistrations, [token](const std::shared_ptr<Registration> &registration) {
        if (registration->token != token)
            return false;
        registration->active = false;
        return true;
    });
}

void NotificationCenter::removeObserver(const void *owner)
{
    removeObserver(owner, QString(), nullptr);
}

void NotificationCenter::removeObserver(const void *owner, const QString &name, const void *object)
{
    if (!owner)
        return;
    QMutexLocker locker(&mMutex);
    std::erase_if(mRegistrations, [&](const std::shared_ptr<Registration> &registration) {
        if (registration->owner != owner || (!name.isEmpty() && registration->name != name) ||
            (object && registration->object != object))
            return false;
        registration->active = false;
        return true;
    });
}

void NotificationCenter::post(const QString &name, const void *object, const QVariantMap &userInfo)
{
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification &notification)
{
    std::vector<std::shared_ptr<Registration>> receivers;
    {
        QMutexLocker locker(&mMutex);
        for (const auto &registration : mRegistrations) {
            if ((registration->name.isEmpty() || registration->name == notification.name) &&
                (!registration->object || registration->object == notification.object))
                receivers.push_back(registration);
        }
    }
    // Called without the lock, so callbacks may post, add and remove freely.
    for (const auto &registration : receivers) {
        if (registration->active && registration->callback)
            registration->callback(notification);
    }
}

void NotificationCenter::postOnMainThread(const QString &name, const void *object,
                                          const QVariantMap &userInfo)
{
    onMainThread([this, notification = Notification{name, object, userInfo}] { post(notification); }, false);
}

} // namespace platform
