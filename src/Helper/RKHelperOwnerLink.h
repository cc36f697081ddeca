#pragma once

#include "Platform/IPC/IpcConnection.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace platform {
class ProcessEndWatch;
}

// The helper's link to the main application: the connection to the main application's named end, the
// calls made on it (waited for, or sent with no answer awaited), and the main application's launch and
// relaunch. Main thread only.
class RKHelperOwnerLink {
public:
    explicit RKHelperOwnerLink(QString mainApplicationPath);
    ~RKHelperOwnerLink();
    RKHelperOwnerLink(const RKHelperOwnerLink &) = delete;
    RKHelperOwnerLink &operator=(const RKHelperOwnerLink &) = delete;

    // Connected, and the connection still stands.
    bool isLinked() const;
    // A connection is held (it may have died since).
    bool isHeld() const { return mProxy != nullptr; }
    bool connectionIsValid() const { return mConnection && mConnection->isValid(); }
    // Connects to the main application unless a valid connection stands; died is told when it dies.
    void connect(std::function<void()> died);
    // No longer told of the connection's death.
    void ignoreDeath();
    // Lets go of the connection, ending it; or, when leaving, without ending it (the main application
    // notices when it next calls).
    void invalidate();
    void release();

    // A message to the main application, answered; nothing while unlinked, as a message to no one.
    QVariant call(const QString &operation, const QVariantList &arguments = {});
    // The reply itself, for callers that tell a failure from an empty answer.
    platform::IpcReply callForReply(const QString &operation, const QVariantList &arguments);
    // A message whose answer nothing waits for; a failure is logged.
    void tell(const QString &operation, const QVariantList &arguments = {});
    bool responds(const QString &operation) const;
    const std::shared_ptr<platform::IpcConnection> &proxy() const { return mProxy; }

    // How long a call to the main application may wait; milliseconds.
    void setReplyTimeout(int milliseconds) { mReplyTimeoutMs = milliseconds; }
    int replyTimeout() const { return mReplyTimeoutMs; }

    void launchMainApplication();
    // Launches the main application once the one linked last has ended and let go of the link, so that
    // the new one does not meet the old one's instance check.
    void relaunchMainApplication();

private:
    void relaunchIfDue();

    QString mMainApplicationPath;
    std::shared_ptr<platform::IpcConnection> mProxy;
    std::shared_ptr<platform::IpcConnection> mConnection;
    int mReplyTimeoutMs = 30000;
    qint64 mParentProcessId = 0;
    // While a relaunch waits: the old main application's end is watched.
    bool mRelaunchWanted = false;
    bool mParentEnded = false;
    std::unique_ptr<platform::ProcessEndWatch> mParentEndWatch;
};
