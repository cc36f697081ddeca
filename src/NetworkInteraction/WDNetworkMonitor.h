#pragma once

#include "NetworkInteraction/CNetworkStatus.h"

#include <QHostAddress>

// Whether the computer has a usable network now: the desktop's answer for the network as a whole (any
// host, port 80); YES too when the desktop cannot tell. One per process.
class WDNetworkMonitor {
public:
    static WDNetworkMonitor *networkMonitor();

    WDNetworkMonitor(const WDNetworkMonitor &) = delete;
    WDNetworkMonitor &operator=(const WDNetworkMonitor &) = delete;

    // Asked anew at each call; the changes are posted as kNetworkStatusChangedNotification.
    bool isNetworkActive();

private:
    WDNetworkMonitor();

    QHostAddress mSockAddr{QHostAddress::AnyIPv4};
    quint16 mPort = 80;
    CNetworkStatus mNetworkStatus;
};
