/*
 * Finds services through the Avahi daemon and resolves them to an IPv4 address and port. browse()
 * and resolve() share one client and one Avahi thread, which connectClient() makes at first need
 * and stop() takes down. Avahi's callbacks run on that thread, copy what they need and pass it to
 * report(), which queues the signal for this object's thread. The map of resolutions is used on
 * this object's thread alone and needs no lock; Avahi's objects are touched under its lock or
 * while its thread isn't running.
 */
#include "Platform/Network/AvahiServiceBrowser.h"

#include <QTimer>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

namespace platform {

namespace {

// Handed to Avahi's callback for one resolve(). It carries the id and not the timer, because the
// timer belongs to this object's thread and may be gone when Avahi answers. The callback deletes
// it, or resolve() does when no resolver could be made.
struct Resolution {
    AvahiServiceBrowser *owner;
    quint64 id;
};

} // namespace

AvahiServiceBrowser::AvahiServiceBrowser() = default;

AvahiServiceBrowser::~AvahiServiceBrowser()
{
    stop();
}

void AvahiServiceBrowser::report(std::function<void()> answer)
{
    // Queued even when called from this object's own thread, so a caller of browse() gets its
    // signals after the call has returned, not from within it.
    QMetaObject::invokeMethod(this, std::move(answer), Qt::QueuedConnection);
}

bool AvahiServiceBrowser::connectClient()
{
    if (mClient)
        return true;
    mPoll = avahi_threaded_poll_new();
    if (!mPoll)
        return false;
    int error = 0;
    // Without flags this fails at once when the daemon isn't running. No callback is given, so
    // changes of the client's state go unheard here.
    mClient = avahi_client_new(avahi_threaded_poll_get(mPoll), AvahiClientFlags(0), nullptr, nullptr, &error);
    if (!mClient || avahi_threaded_poll_start(mPoll) < 0) {
        stop();
        return false;
    }
    return true;
}

void AvahiServiceBrowser::browse(const QString &type, const QString &domain)
{
    // mBrowser stays set until stop(), so one search runs at a time and another type needs stop()
    // first.
    if (mBrowser) {
        report([this] { emit failed(Failure::AlreadySearching); });
        return;
    }
    if (!connectClient()) {
        report([this] { emit failed(Failure::Unknown); });
        return;
    }
    // The leading :: names Avahi's own struct; self points to the class here of the same name.
    const auto changed = [](::AvahiServiceBrowser *, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event,
                            const char *name, const char *, const char *, AvahiLookupResultFlags,
                            void *self) {
        auto *browser = static_cast<AvahiServiceBrowser *>(self);
        // Copied now, as Avahi's string need not outlast the callback; events about no service
        // come with a null name.
        const QString service = name ? QString::fromUtf8(name) : QString();
        switch (event) {
        case AVAHI_BROWSER_NEW:
            browser->report([browser, service] { emit browser->found(service); });
            break;
        case AVAHI_BROWSER_REMOVE:
            browser->report([browser, service] { emit browser->removed(service); });
            break;
        case AVAHI_BROWSER_FAILURE:
            browser->report([browser] { emit browser->failed(Failure::Unknown); });
            break;
        // These mark the end of a first batch; the search goes on and later services are still
        // reported.
        case AVAHI_BROWSER_ALL_FOR_NOW:
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            break;
        }
    };
    // The thread is running by now. The lock also keeps the callback from running before mBrowser
    // is set.
    avahi_threaded_poll_lock(mPoll);
    const QByteArray typeBytes = type.toUtf8();
    const QByteArray domainBytes = domain.toUtf8();
    mBrowser = avahi_service_browser_new(mClient, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, typeBytes.constData(),
                                         domainBytes.constData(), AvahiLookupFlags(0), changed, this);
    avahi_threaded_poll_unlock(mPoll);
    if (!mBrowser) {
        report([this] { emit failed(Failure::BadArgument); });
        return;
    }
    report([this] { emit started(); });
}

void AvahiServiceBrowser::resolve(const QString &name, const QString &type, const QString &domain,
                                  int timeOutMs)
{
    if (!connectClient()) {
        report([this] { emit failed(Failure::Unknown); });
        return;
    }
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // Ids count up from 1 and aren't reused, so a late answer can't be taken for a newer
    // resolution's.
    const quint64 id = ++mNextResolution;
    auto *resolution = new Resolution{this, id};
    const auto done = [](AvahiServiceResolver *resolver, AvahiIfIndex, AvahiProtocol,
                         AvahiResolverEvent event, const char *name, const char *, const char *, const char *,
                         const AvahiAddress *address, uint16_t port, AvahiStringList *,
                         AvahiLookupResultFlags, void *data) {
        auto *resolution = static_cast<Resolution *>(data);
        AvahiServiceBrowser *browser = resolution->owner;
        const quint64 id = resolution->id;
        const QString service = name ? QString::fromUtf8(name) : QString();
        QHostAddress host;
        // host stays null on failure, which is how the queued answer below tells it from success.
        if (event == AVAHI_RESOLVER_FOUND && address) {
            char text[AVAHI_ADDRESS_STR_MAX];
            avahi_address_snprint(text, sizeof text, address);
            host = QHostAddress(QString::fromLatin1(text));
        }
        // A resolver left alive would go on reporting changes. Freed in its first callback, it
        // gives one answer, and its data is deleted once.
        avahi_service_resolver_free(resolver);
        delete resolution;
        browser->report([browser, id, service, host, port] {
            // Taking the id claims the outcome: with a limit of 5000 ms, an answer after 5200 ms
            // finds its id already taken by the timer and is dropped.
            QTimer *timer = browser->mResolutions.take(id);
            if (!timer)
                return; // timed out already
            timer->deleteLater();
            if (host.isNull())
                emit browser->failed(Failure::Unknown);
            else
                emit browser->resolved(service, host, port);
        });
    };
    avahi_threaded_poll_lock(mPoll);
    const QByteArray nameBytes = name.toUtf8(), typeBytes = type.toUtf8(), domainBytes = domain.toUtf8();
    AvahiServiceResolver *resolver = avahi_service_resolver_new(
        mClient, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, nameBytes.constData(), typeBytes.constData(),
        domainBytes.constData(), AVAHI_PROTO_INET, AvahiLookupFlags(0), done, resolution);
    avahi_threaded_poll_unlock(mPoll);
    if (!resolver) {
        delete resolution;
        timer->deleteLater();
        report([this] { emit failed(Failure::BadArgument); });
        return;
    }
    // Avahi may have called back already, but its answer can't get ahead of this insert: it waits
    // in the queue of this object's thread, which is still in here.
    mResolutions.insert(id, timer);
    connect(timer, &QTimer::timeout, this, [this, id] {
        if (QTimer *timer = mResolutions.take(id))
            timer->deleteLater();
        emit failed(Failure::TimedOut);
    });
    timer->start(timeOutMs);
}

void AvahiServiceBrowser::stop()
{
    if (!mPoll)
        return;
    // Once the thread has stopped no callback runs, so the rest needs no lock. The poll is freed
    // last because the client works through it.
    avahi_threaded_poll_stop(mPoll);
    if (mBrowser)
        avahi_service_browser_free(mBrowser);
    mBrowser = nullptr;
    // Freeing the client frees the resolvers still running (their data with them is small and lost).
    if (mClient)
        avahi_client_free(mClient);
    mClient = nullptr;
    avahi_threaded_poll_free(mPoll);
    mPoll = nullptr;
}

} // namespace platform
