#include "Platform/System/UserNotifications.h"

#include "Platform/System/SystemLogging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace platform {

namespace {

const QString kNotificationService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int kNotificationTimeoutMs = 3000;

QDBusMessage notifyCall(const QString &application, const QString &title, const QString &text)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kNotificationService, kNotificationPath,
                                                       kNotificationService, QStringLiteral("Notify"));
    // No notice replaced, no icon, no actions, no hints; the service's own display time.
    call << application << uint(0) << QString() << title << text << QStringList() << QVariantMap() << int(-1);
    return call;
}

bool connected(const QDBusConnection &bus, const QString &title)
{
    if (!bus.isConnected())
        qCWarning(lcPlatformSystem) << "No session bus to show the notice" << title << ":"
                                    << bus.lastError().message();
    return bus.isConnected();
}

} // namespace

std::optional<uint32_t> UserNotifications::deliver(const QString &application, const QString &title,
                                                   const QString &text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!connected(bus, title))
        return std::nullopt;
    const QDBusMessage call = notifyCall(application, title, text);
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, kNotificationTimeoutMs);
    if (!reply.isValid()) {
        qCWarning(lcPlatformSystem) << "The notice" << title
                                    << "could not be shown:" << reply.error().message();
        return std::nullopt;
    }
    return uint32_t(reply.value());
}

void UserNotifications::post(const QString &application, const QString &title, const QString &text,
                             std::function<void()> failed)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!connected(bus, title)) {
        if (failed)
            failed();
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(notifyCall(application, title, text), kNotificationTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [title, failed = std::move(failed)](QDBusPendingCallWatcher *finished) {
                         const QDBusPendingReply<uint> reply = *finished;
                         if (reply.isError()) {
                             qCWarning(lcPlatformSystem)
                                 << "The notice" << title << "could not be shown:" << reply.error().message();
                             if (failed)
                                 failed();
                         }
                         finished->deleteLater();
                     });
}

} // namespace platform
