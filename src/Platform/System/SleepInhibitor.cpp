#include "Platform/System/SleepInhibitor.h"

#include "Platform/System/SystemLogging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace platform {

namespace {

const QString kInhibitorService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kInhibitorPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInhibitorInterface = QStringLiteral("org.freedesktop.ScreenSaver");
constexpr int kInhibitorTimeoutMs = 3000;

} // namespace

std::optional<uint32_t> SleepInhibitor::inhibit(const QString &application, const QString &reason)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcPlatformSystem) << "No session bus to keep the display awake:"
                                    << bus.lastError().message();
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kInhibitorService, kInhibitorPath, kInhibitorInterface,
                                                       QStringLiteral("Inhibit"));
    call << application << reason;
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, kInhibitorTimeoutMs);
    if (!reply.isValid()) {
        qCWarning(lcPlatformSystem) << "The idle inhibitor refused to keep the display awake:"
                                    << reply.error().message();
        return std::nullopt;
    }
    return uint32_t(reply.value());
}

bool SleepInhibitor::release(uint32_t cookie)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcPlatformSystem) << "No session bus to end the idle inhibition" << cookie;
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kInhibitorService, kInhibitorPath, kInhibitorInterface,
                                                       QStringLiteral("UnInhibit"));
    call << cookie;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kInhibitorTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcPlatformSystem) << "Could not end the idle inhibition" << cookie << ":"
                                    << reply.errorMessage();
        return false;
    }
    return true;
}

} // namespace platform
