#include "Platform/System/UserNotifications.h"

#include "Platform/System/SystemLogging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace platform {

namespace {

const QString kNotificationService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int kNotificationTimeoutMs = 3000;

} // namespace

std::optional<uint32_t> UserNotifications::deliver(const QString &application, const QString &title,
                                                   const QString &text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcPlatformSystem) << "No session bus to show the notice" << title << ":"
                                    << bus.lastError().message();
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kNotificationService, kNotificationPath,
                                                       kNotificationService, QStringLiteral("Notify"));
    // No notice replaced, no icon, no actions, no hints; the service's own display time.
    call << application << uint(0) << QString() << title << text << QStringList() << QVariantMap() << int(-1);
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, kNotificationTimeoutMs);
    if (!reply.isValid()) {
        qCWarning(lcPlatformSystem) << "The notice" << title
                                    << "could not be shown:" << reply.error().message();
        return std::nullopt;
    }
    return uint32_t(reply.value());
}

} // namespace platform
