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
    const quint64 token = quint64(registration->token);
    mByName[name].emplace(token, registration);
    if (owner)
        mByOwner[owner].insert(token);
    mByToken.emplace(token, std::move(registration));
    return ObserverToken(token);
}

void NotificationCenter::removeLocked(quint64 token, bool fromOwner)
{
    const auto found = mByToken.find(token);
    if (found == mByToken.end())
        return;
    const std::shared_ptr<Registration> registration = found->second;
    registration->active = false;
    mByToken.erase(found);
    const auto named = mByName.find(registration->name);
    if (named != mByName.end()) {
        named->erase(token);
        if (named->empty())
            mByName.erase(named);
    }
    if (fromOwner || !registration->owner)
        return;
    const auto owned = mByOwner.find(registration->owner);
    if (owned != mByOwner.end()) {
        owned->erase(token);
        if (owned->empty())
            mByOwner.erase(owned);
    }
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    QMutexLocker locker(&mMutex);
    removeLocked(quint64(token), false);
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
    const auto owned = mByOwner.find(owner);
    if (owned == mByOwner.end())
        return;
    std::set<quint64> &tokens = *owned;
    for (auto it = tokens.begin(); it != tokens.end();) {
        const auto registration = mByToken.find(*it);
        const bool matches = registration != mByToken.end() &&
                             (name.isEmpty() || registration->second->name == name) &&
                             (!object || registration->second->object == object);
        if (!matches) {
            ++it;
            continue;
        }
        removeLocked(*it, true);
        it = tokens.erase(it);
    }
    if (tokens.empty())
        mByOwner.erase(owned);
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
        // Only the observers of this name and those of every name, merged back into the order they were
        // added: a post costs what listens to it, not every observer there is.
        static const Registrations none;
        const auto named = mByName.constFind(notification.name);
        const auto every = notification.name.isEmpty() ? mByName.constEnd() : mByName.constFind(QString());
        const Registrations &first = named == mByName.constEnd() ? none : *named;
        const Registrations &second = every == mByName.constEnd() ? none : *every;
        auto a = first.begin();
        auto b = second.begin();
        const auto take = [&](const std::shared_ptr<Registration> &registration) {
            if (!registration->object || registration->object == notification.object)
                receivers.push_back(registration);
        };
        while (a != first.end() || b != second.end()) {
            if (b == second.end() || (a != first.end() && a->first < b->first))
                take((a++)->second);
            else
                take((b++)->second);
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
