#include "Platform/System/SessionWatcher.h"

#include "Platform/System/LogindNames.h"
#include "Platform/System/SystemLogging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <unistd.h>

namespace platform {

namespace {

using logind::kManager;
using logind::kPath;
using logind::kService;
using logind::kSession;
using logind::kTimeoutMs;
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The session's object: the one of this process, else the one the desktop named.
QString sessionPathOf(QDBusConnection &bus)
{
    QDBusMessage byProcess =
        QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("GetSessionByPID"));
    byProcess << uint(::getpid());
    QDBusReply<QDBusObjectPath> reply = bus.call(byProcess, QDBus::Block, kTimeoutMs);
    if (reply.isValid())
        return reply.value().path();
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (id.isEmpty())
        return {};
    QDBusMessage byName =
        QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("GetSession"));
    byName << id;
    reply = bus.call(byName, QDBus::Block, kTimeoutMs);
    return reply.isValid() ? reply.value().path() : QString();
}

} // namespace

std::unique_ptr<SessionWatcher> SessionWatcher::watch(std::function<void(bool active)> changed)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCWarning(lcPlatformSystem) << "No system bus to hear of session switches:"
                                    << bus.lastError().message();
        return nullptr;
    }
    const QString path = sessionPathOf(bus);
    if (path.isEmpty()) {
        qCInfo(lcPlatformSystem) << "logind knows no session of this program: session switches are not heard";
        return nullptr;
    }
    std::unique_ptr<SessionWatcher> watcher(new SessionWatcher(path, std::move(changed)));
    if (!bus.connect(kService, path, kProperties, QStringLiteral("PropertiesChanged"), watcher.get(),
                     SLOT(propertiesChanged(QString, QVariantMap, QStringList)))) {
        qCWarning(lcPlatformSystem) << "Session switches cannot be watched:" << bus.lastError().message();
        return nullptr;
    }
    return watcher;
}

SessionWatcher::SessionWatcher(QString path, std::function<void(bool)> changed)
    : mPath(std::move(path)), mChanged(std::move(changed))
{
}

SessionWatcher::~SessionWatcher()
{
    QDBusConnection::systemBus().disconnect(kService, mPath, kProperties, QStringLiteral("PropertiesChanged"),
                                            this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void SessionWatcher::propertiesChanged(const QString &interface, const QVariantMap &changed,
                                       const QStringList &)
{
    if (interface != kSession || !changed.contains(QStringLiteral("Active")))
        return;
    const bool active = changed.value(QStringLiteral("Active")).toBool();
    if (active == mActive)
        return;
    mActive = active;
    qCInfo(lcPlatformSystem) << (active ? "this session is active again" : "another session took the screen");
    if (mChanged)
        mChanged(active);
}

} // namespace platform
