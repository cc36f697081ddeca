#pragma once

#include <QHostAddress>
#include <QMetaObject>
#include <QString>
#include <cstdint>

namespace platform {
struct Notification;
}

// Watches network reachability and posts kNetworkStatusChangedNotification on every change, on the thread
// that started watching. The notification's object is kNetworkReachable or kNetworkUnreachable.
//
// The desktop reports reachability for the machine as a whole (through Qt's network information), so every
// address answers the same. Reachability flags follow the usual meaning: 2 reachable, 0x10000 direct; only
// exactly 65538 counts as reachable.
class CNetworkStatus {
public:
    CNetworkStatus();
    ~CNetworkStatus();
    CNetworkStatus(const CNetworkStatus &) = delete;
    CNetworkStatus &operator=(const CNetworkStatus &) = delete;

    void SetTarget(const QHostAddress &address, quint16 port, const void *object);
    // YES also when reachability cannot be read, so that nothing is held back for want of an answer.
    bool networkStatus(const QHostAddress &address, quint16 port, const void *object);
    static void NetworkReachabilityCallback(const void *target, uint32_t flags, const void *info);

    // The last failure to watch, 0 when none.
    int16_t lastError() const { return mLastError; }

    // Whether a reachability notification tells that the network is reachable.
    static bool isReachable(const platform::Notification &notification);

private:
    const void *mInfo = nullptr;
    bool mWatching = false;
    QMetaObject::Connection mConnection;
    int16_t mLastError = 0;
};

inline const QString kNetworkStatusChangedNotification = QStringLiteral("networkStatusChangedNotification");
inline constexpr uint32_t kReachableDirectFlags = 65538;
// Watching failed: no reachability information is available on this desktop.
inline constexpr int16_t kNetworkStatusFailed = 1001;

extern const bool kNetworkReachable;
extern const bool kNetworkUnreachable;
