#include "NetworkInteraction/CNetworkStatus.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <QLoggingCategory>
#include <QNetworkInformation>

Q_LOGGING_CATEGORY(lcNetworkStatus, "ravik.network.status")

const bool kNetworkReachable = true;
const bool kNetworkUnreachable = false;

namespace {

QNetworkInformation *reachabilityInformation()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation *information = QNetworkInformation::instance();
    if (information && !information->supports(QNetworkInformation::Feature::Reachability))
        return nullptr;
    return information;
}

// The reachability flags a state of the network stands for; 0 for an unknown state.
uint32_t flagsForReachability(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Online:
        return kReachableDirectFlags;
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Local:
        return 2;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return 0;
}

} // namespace

CNetworkStatus::CNetworkStatus() = default;

CNetworkStatus::~CNetworkStatus()
{
    QObject::disconnect(mConnection);
}

void CNetworkStatus::SetTarget(const QHostAddress &address, quint16 port, const void *object)
{
    Q_UNUSED(address);
    Q_UNUSED(port);
    mInfo = object;
    QNetworkInformation *information = reachabilityInformation();
    if (!information) {
        mLastError = kNetworkStatusFailed;
        qCInfo(lcNetworkStatus) << "No network reachability information on this desktop";
        return;
    }
    QObject::disconnect(mConnection);
    mConnection =
        QObject::connect(information, &QNetworkInformation::reachabilityChanged, information,
                         [this](QNetworkInformation::Reachability reachability) {
                             NetworkReachabilityCallback(this, flagsForReachability(reachability), mInfo);
                         });
    mWatching = true;
}

bool CNetworkStatus::networkStatus(const QHostAddress &address, quint16 port, const void *object)
{
    Q_UNUSED(address);
    Q_UNUSED(port);
    mInfo = object;
    QNetworkInformation *information = reachabilityInformation();
    if (!information || information->reachability() == QNetworkInformation::Reachability::Unknown)
        return true;
    return flagsForReachability(information->reachability()) == kReachableDirectFlags;
}

void CNetworkStatus::NetworkReachabilityCallback(const void *target, uint32_t flags, const void *info)
{
    if (!target || !info) {
        qCWarning(lcNetworkStatus) << "Reachability change without a target or a watcher";
        return;
    }
    const bool *reachable = flags == kReachableDirectFlags ? &kNetworkReachable : &kNetworkUnreachable;
    platform::NotificationCenter::defaultCenter().post(kNetworkStatusChangedNotification, reachable);
}

bool CNetworkStatus::isReachable(const platform::Notification &notification)
{
    return notification.object == &kNetworkReachable;
}
