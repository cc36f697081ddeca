/*
 * Starts the launch-time tasks from a table that maps client names to factories.
 * registerStandardClients has to fill the table before didLaunchApp runs, since a name not found
 * there ends its chain. didLaunchApp turns the bundle's list into one queue of names per chain and
 * starts the first client of each. handleLaunch makes a client, runs it and hands it a completion
 * that takes the next name off the same queue, so a chain's progress lives in that queue and in
 * the closures holding it.
 */
#include "Application Controller/RKLaunchTriggerHandler.h"

#include "Application Controller/BFPromoteLaunchTrigger.h"
#include "Application Controller/RKWhatsNewController.h"
#include "Application Controller/SoftwareUpdate/RKUpdateHandler.h"
#include "Global Declarations/RKAppServices.h"
#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKHotKeyClient.h"

#include <QHash>
#include <atomic>

namespace {

// A function-local static is built at the first call, so a client can be registered however early
// in start-up that happens.
QHash<QString, RKLaunchTriggerHandler::Factory> &factories()
{
    static QHash<QString, RKLaunchTriggerHandler::Factory> table;
    return table;
}

// Moves the capture hot keys after an upgrade or on the first run; done at once.
class HotKeyLaunchClient : public RKLaunchTriggerInterface {
public:
    void didTriggerAppLaunch(std::function<void()> completion) override
    {
        RKHotKeyClient::didTriggerAppLaunch(platform::UserDefaults::standardUserDefaults());
        completion();
    }
};

// Arms the automatic update checks of the handler the application made; it never finishes, so it ends
// its chain.
class UpdateLaunchClient : public RKLaunchTriggerInterface {
public:
    void didTriggerAppLaunch(std::function<void()>) override
    {
        // Without a handler under the service key nothing is armed, and the chain ends here all
        // the same.
        if (auto handler = RKAppServices::appServices()->serviceForKey<RKUpdateHandler>(kAppUpdateServiceKey))
            handler->didTriggerAppLaunch();
    }
};

} // namespace

void RKLaunchTriggerHandler::registerStandardClients()
{
    registerClient(QStringLiteral("RKUpdateHandler"), [] { return std::make_unique<UpdateLaunchClient>(); });
    registerClient(QStringLiteral("RKHotKeyClient"), [] { return std::make_unique<HotKeyLaunchClient>(); });
    // The defaults and the launch type are read when the chain reaches this client, not when it is
    // registered.
    registerClient(QStringLiteral("RKWhatsNewController"), [] {
        return std::make_unique<RKWhatsNewController>(platform::UserDefaults::standardUserDefaults(),
                                                      RKAppStatus::appStatus()->launchType());
    });
    registerClient(QStringLiteral("BFPromoteLaunchTrigger"), [] {
        return std::make_unique<BFPromoteLaunchTrigger>(platform::UserDefaults::standardUserDefaults(),
                                                        RKAppStatus::appStatus()->launchType());
    });
}

void RKLaunchTriggerHandler::registerClient(const QString &name, Factory factory)
{
    // A name registered again replaces its earlier factory.
    factories().insert(name, std::move(factory));
}

void RKLaunchTriggerHandler::didLaunchApp()
{
    const QString path = platform::Bundle::mainBundle().pathForResource(
        QStringLiteral("RKLaunchTriggerClients_Web"), QStringLiteral("plist"));
    didLaunchApp(path.isEmpty() ? QVariantList() : platform::PropertyList::readFile(path).toList());
}

void RKLaunchTriggerHandler::didLaunchApp(const QVariantList &chains)
{
    for (const QVariant &chain : chains) {
        // Shared because the chain's completions work on one queue. For a chain A, B: A is taken
        // here and leaves B; A's completion takes B and leaves nothing; B's completion finds the
        // queue empty and stops.
        auto names = std::make_shared<QStringList>(chain.toStringList());
        if (names->isEmpty())
            continue;
        const QString first = names->takeFirst();
        handleLaunch(first, names);
    }
}

void RKLaunchTriggerHandler::handleLaunch(const QString &name, std::shared_ptr<QStringList> remaining)
{
    const auto found = factories().constFind(name);
    if (found == factories().constEnd())
        return;
    std::shared_ptr<RKLaunchTriggerInterface> client = found.value()();
    if (!client)
        return;
    // The completion keeps the client alive until it is called (a client that never calls it stays, as
    // its chain does); a second call is ignored.
    auto holder = std::make_shared<std::shared_ptr<RKLaunchTriggerInterface>>(client);
    // Atomic because the completion may come from any thread: exchange returns the former value,
    // so of two simultaneous calls just one sees false and goes on.
    auto called = std::make_shared<std::atomic<bool>>(false);
    client->didTriggerAppLaunch([holder, remaining, called] {
        if (called->exchange(true))
            return;
        // A client that stores its completion would keep itself alive through the holder; emptying
        // the holder breaks that cycle.
        std::shared_ptr<RKLaunchTriggerInterface> finished = std::exchange(*holder, nullptr);
        platform::onMainThread([finished, remaining]() mutable {
            // Let go before the next client is made, so the two need not overlap.
            finished.reset();
            if (remaining->isEmpty())
                return;
            const QString next = remaining->takeFirst();
            handleLaunch(next, remaining);
        });
    });
}
