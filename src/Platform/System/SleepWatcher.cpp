#include "Platform/System/SleepWatcher.h"

#include "Platform/System/LogindNames.h"
#include "Platform/System/SystemLogging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

namespace platform {

namespace {

using logind::kManager;
using logind::kPath;
using logind::kService;
using logind::kTimeoutMs;

} // namespace

std::unique_ptr<SleepWatcher> SleepWatcher::watch(const QString &why, std::function<void()> willSleep)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCWarning(lcPlatformSystem) << "No system bus to hear of the machine's sleep:"
                                    << bus.lastError().message();
        return nullptr;
    }
    std::unique_ptr<SleepWatcher> watcher(new SleepWatcher(why, std::move(willSleep)));
    if (!bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), watcher.get(),
                     SLOT(prepareForSleep(bool)))) {
        qCWarning(lcPlatformSystem) << "The machine's sleep cannot be watched:" << bus.lastError().message();
        return nullptr;
    }
    watcher->takeDelayLock();
    return watcher;
}

SleepWatcher::SleepWatcher(QString why, std::function<void()> willSleep)
    : mWhy(std::move(why)), mWillSleep(std::move(willSleep))
{
}

SleepWatcher::~SleepWatcher()
{
    QDBusConnection::systemBus().disconnect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"),
                                            this, SLOT(prepareForSleep(bool)));
    releaseDelayLock();
}

void SleepWatcher::prepareForSleep(bool sleeping)
{
    if (!sleeping) {
        takeDelayLock();
        return;
    }
    if (mWillSleep)
        mWillSleep();
}

void SleepWatcher::takeDelayLock()
{
    if (mLock >= 0)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Ravik") << mWhy << QStringLiteral("delay");
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        QDBusConnection::systemBus().call(call, QDBus::Block, kTimeoutMs);
    // Without the lock the sleep is still heard, only with less time before it.
    if (!reply.isValid() || !reply.value().isValid()) {
        qCWarning(lcPlatformSystem) << "No delay before the machine's sleep:" << reply.error().message();
        return;
    }
    mLock = ::dup(reply.value().fileDescriptor());
}

void SleepWatcher::releaseDelayLock()
{
    if (mLock >= 0)
        ::close(mLock);
    mLock = -1;
}

} // namespace platform
