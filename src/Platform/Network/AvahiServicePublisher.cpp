/*
 * Announces one service on the local network through the Avahi daemon, under another name if the
 * wanted one is taken. publish() stores the service's details and opens a client; when the client
 * reports that the daemon is running, addService() enters the service into a group and commits it,
 * and the group's callback tells how that ended. Callbacks run on Avahi's thread, except those
 * made while the client is being created, and pass signals on through report(). The stored name is
 * shared with them without a lock of its own: publish() writes it only after tearDown() has
 * stopped the thread.
 */
#include "Platform/Network/AvahiServicePublisher.h"

#include <QLoggingCategory>
#include <QPointer>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

Q_LOGGING_CATEGORY(lcServicePublisher, "ravik.platform.publisher")

namespace platform {

namespace {

// Sorts Avahi's codes by what the caller can do: an invalid port gives BadArgument, a name
// conflict Collision, and a daemon that isn't running Unknown. The text sent along with the
// failure keeps the detail.
ServicePublisher::Failure failureFor(int error)
{
    switch (error) {
    case AVAHI_ERR_INVALID_HOST_NAME:
    case AVAHI_ERR_INVALID_DOMAIN_NAME:
    case AVAHI_ERR_INVALID_TTL:
    case AVAHI_ERR_INVALID_SERVICE_NAME:
    case AVAHI_ERR_INVALID_SERVICE_TYPE:
    case AVAHI_ERR_INVALID_PORT:
    case AVAHI_ERR_INVALID_KEY:
    case AVAHI_ERR_INVALID_ARGUMENT:
    case AVAHI_ERR_INVALID_SERVICE_SUBTYPE:
        return ServicePublisher::Failure::BadArgument;
    case AVAHI_ERR_COLLISION:
        return ServicePublisher::Failure::Collision;
    default:
        return ServicePublisher::Failure::Unknown;
    }
}

} // namespace

AvahiServicePublisher::AvahiServicePublisher() = default;

AvahiServicePublisher::~AvahiServicePublisher()
{
    // Not stop(), which would queue a stopped signal for an object that is going away.
    tearDown();
}

void AvahiServicePublisher::report(std::function<void()> answer)
{
    // The answers capture a bare pointer to the publisher, so they are run only if it still exists
    // when their turn comes.
    QPointer<AvahiServicePublisher> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, answer = std::move(answer)] {
            if (self)
                answer();
        },
        Qt::QueuedConnection);
}

void AvahiServicePublisher::publish(const QString &name, const QString &type, const QString &domain,
                                    quint16 port)
{
    // A second publish() replaces the first without a stopped signal. The details have to be
    // stored before the client is made, since its callback reads them.
    tearDown();
    mName = name.toUtf8();
    mType = type.toUtf8();
    mDomain = domain.toUtf8();
    mPort = port;
    mPoll = avahi_threaded_poll_new();
    if (!mPoll) {
        report([this] { emit failed(Failure::Unknown, QStringLiteral("no event loop for Avahi")); });
        return;
    }
    int error = 0;
    // Avahi calls clientChanged from within this call, on the current thread. With the daemon
    // running, the service is thus added before mClient is assigned, so the callbacks use the
    // client they are handed and not mClient.
    mClient = avahi_client_new(avahi_threaded_poll_get(mPoll), AvahiClientFlags(0),
                               reinterpret_cast<AvahiClientCallback>(&AvahiServicePublisher::clientChanged),
                               this, &error);
    if (!mClient) {
        const QString detail = QString::fromUtf8(avahi_strerror(error));
        qCWarning(lcServicePublisher) << "cannot reach the Avahi daemon:" << detail;
        avahi_threaded_poll_free(mPoll);
        mPoll = nullptr;
        report([this, error, detail] { emit failed(failureFor(error), detail); });
        return;
    }
    if (avahi_threaded_poll_start(mPoll) < 0) {
        tearDown();
        report([this] { emit failed(Failure::Unknown, QStringLiteral("the Avahi thread did not start")); });
    }
}

void AvahiServicePublisher::stop()
{
    // Read before tearDown() clears mPoll. With nothing running, no stopped signal is sent.
    const bool wasPublishing = mPoll != nullptr;
    tearDown();
    if (wasPublishing)
        report([this] { emit stopped(); });
}

void AvahiServicePublisher::tearDown()
{
    if (!mPoll)
        return;
    // The thread stops first, so that no callback uses the group or client while they are freed.
    // Freeing the group withdraws the service. Clearing the pointers lets this be called again,
    // and makes the next publish() start afresh.
    avahi_threaded_poll_stop(mPoll);
    if (mGroup)
        avahi_entry_group_free(mGroup);
    mGroup = nullptr;
    if (mClient)
        avahi_client_free(mClient);
    mClient = nullptr;
    avahi_threaded_poll_free(mPoll);
    mPoll = nullptr;
}

// The state comes as an int because the header only forward-declares Avahi's types; publish()
// casts the function to Avahi's callback type.
void AvahiServicePublisher::clientChanged(AvahiClient *client, int state, void *self)
{
    auto *publisher = static_cast<AvahiServicePublisher *>(self);
    switch (AvahiClientState(state)) {
    case AVAHI_CLIENT_S_RUNNING:
        publisher->addService(client);
        break;
    // The host's name is being registered or changed, and the service's records refer to it. The
    // group is emptied but kept, so that addService() fills it again at the next RUNNING state.
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        if (publisher->mGroup)
            avahi_entry_group_reset(publisher->mGroup);
        break;
    // Only reported: the client stays until stop() or the next publish(), as Avahi's thread can't
    // be stopped from a callback running on it.
    case AVAHI_CLIENT_FAILURE: {
        const int error = avahi_client_errno(client);
        const QString detail = QString::fromUtf8(avahi_strerror(error));
        publisher->report([publisher, error, detail] { emit publisher->failed(failureFor(error), detail); });
        break;
    }
    case AVAHI_CLIENT_CONNECTING:
        break;
    }
}

void AvahiServicePublisher::addService(AvahiClient *client)
{
    if (!mGroup) {
        mGroup = avahi_entry_group_new(
            client, reinterpret_cast<AvahiEntryGroupCallback>(&AvahiServicePublisher::groupChanged), this);
        if (!mGroup) {
            const int error = avahi_client_errno(client);
            const QString detail = QString::fromUtf8(avahi_strerror(error));
            report([this, error, detail] { emit failed(failureFor(error), detail); });
            return;
        }
    }
    // RUNNING can come again with the service still entered; adding it twice would make it collide
    // with itself.
    if (!avahi_entry_group_is_empty(mGroup))
        return;
    // A name already taken on this host is refused at once, and the loop tries the next: "Desk"
    // becomes "Desk #2", then "Desk #3".
    for (;;) {
        // Offered on all interfaces over IPv4 and IPv6. The null host stands for this machine's
        // own name, and the last null ends an empty list of TXT entries.
        int result = avahi_entry_group_add_service(mGroup, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                   AvahiPublishFlags(0), mName.constData(), mType.constData(),
                                                   mDomain.constData(), nullptr, mPort, nullptr);
        if (result == AVAHI_ERR_COLLISION) {
            char *alternative = avahi_alternative_service_name(mName.constData());
            mName = alternative;
            avahi_free(alternative);
            continue;
        }
        // The commit only starts the registration; success is reported later, by groupChanged.
        if (result >= 0)
            result = avahi_entry_group_commit(mGroup);
        if (result < 0) {
            const QString detail = QString::fromUtf8(avahi_strerror(result));
            report([this, result, detail] { emit failed(failureFor(result), detail); });
        }
        return;
    }
}

// For a conflict with another host, found after the commit. The reset has to come before
// addService(), which returns early when the group isn't empty.
void AvahiServicePublisher::settleCollision(AvahiClient *client)
{
    char *alternative = avahi_alternative_service_name(mName.constData());
    mName = alternative;
    avahi_free(alternative);
    avahi_entry_group_reset(mGroup);
    addService(client);
}

void AvahiServicePublisher::groupChanged(AvahiEntryGroup *group, int state, void *self)
{
    auto *publisher = static_cast<AvahiServicePublisher *>(self);
    switch (AvahiEntryGroupState(state)) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED: {
        // Copied on the thread that may rename the service, so the signal carries the name
        // actually registered, which can differ from the one given to publish().
        const QString name = QString::fromUtf8(publisher->mName);
        publisher->report([publisher, name] { emit publisher->published(name); });
        break;
    }
    case AVAHI_ENTRY_GROUP_COLLISION:
        publisher->settleCollision(avahi_entry_group_get_client(group));
        break;
    case AVAHI_ENTRY_GROUP_FAILURE: {
        const int error = avahi_client_errno(avahi_entry_group_get_client(group));
        const QString detail = QString::fromUtf8(avahi_strerror(error));
        publisher->report([publisher, error, detail] { emit publisher->failed(failureFor(error), detail); });
        break;
    }
    case AVAHI_ENTRY_GROUP_UNCOMMITED:
    case AVAHI_ENTRY_GROUP_REGISTERING:
        break;
    }
}

} // namespace platform
