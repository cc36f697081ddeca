#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

// A task run once the library has loaded at start-up. It calls the completion exactly once, from any
// thread, when its work is done.
class RKLaunchTriggerInterface {
public:
    virtual ~RKLaunchTriggerInterface() = default;
    virtual void didTriggerAppLaunch(std::function<void()> completion) = 0;
};

// Runs the launch-time tasks: chains of client names from the bundle's "RKLaunchTriggerClients_Web"
// list, the chains side by side, within a chain each client started once the one before it has
// finished, always on the main thread and never inside the finishing client's call. A name no client is
// registered under ends its chain.
class RKLaunchTriggerHandler {
public:
    using Factory = std::function<std::unique_ptr<RKLaunchTriggerInterface>()>;

    static void registerClient(const QString &name, Factory factory);
    // The clients this build has, under their names.
    static void registerStandardClients();
    // Every chain of the bundle's list (none when the list is missing or unreadable).
    static void didLaunchApp();
    static void didLaunchApp(const QVariantList &chains);
    static void handleLaunch(const QString &name, std::shared_ptr<QStringList> remaining);
};
