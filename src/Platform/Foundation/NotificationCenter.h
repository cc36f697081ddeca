#pragma once

#include "Platform/Foundation/Notification.h"

#include <QHash>
#include <QMutex>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace platform {

// Identifies one registration, for removing it again.
enum class ObserverToken : quint64 { None = 0 };

// Delivers notifications to the observers registered for their name and sender.
//
// An observer registered with an empty name hears every name; one registered with a null object
// hears every sender (senders are compared by identity). post() calls the observers synchronously on
// the posting thread, in the order they were added; postOnMainThread() queues the post to the main
// thread and returns at once. Observers may be added and removed from any thread, also from inside a
// callback: a removed observer is not called again, even later in the same post, and one added
// during a post first hears the next one.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification &)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    static NotificationCenter &defaultCenter();

    // owner groups registrations so that one call removes all of an object's observers.
    ObserverToken addObserver(const QString &name, const void *object, Callback callback,
                              const void *owner = nullptr);
    void removeObserver(ObserverToken token);
    void removeObserver(const void *owner);
    // Removes the owner's registrations for that name (empty: any) and sender (null: any).
    void removeObserver(const void *owner, const QString &name, const void *object = nullptr);

    void post(const QString &name, const void *object = nullptr, const QVariantMap &userInfo = {});
    void post(const Notification &notification);
    void postOnMainThread(const QString &name, const void *object = nullptr,
                          const QVariantMap &userInfo = {});

private:
    struct Registration;
    // By token, which is also the order they were added in.
    using Registrations = std::map<quint64, std::shared_ptr<Registration>>;

    // Takes one registration out of every table; fromOwner: the caller edits the owner's list itself.
    void removeLocked(quint64 token, bool fromOwner);

    mutable QMutex mMutex;
    // Keyed, so that adding, removing and posting cost what they touch: a document of thousands of
    // annotations, each observing, must load and close in time that grows with it, not with its square.
    std::unordered_map<quint64, std::shared_ptr<Registration>> mByToken;
    // The empty name holds the observers of every name.
    QHash<QString, Registrations> mByName;
    QHash<const void *, std::set<quint64>> mByOwner;
    quint64 mLastToken = 0;
};

} // namespace platform
