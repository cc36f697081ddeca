/*
 * Gives one process-wide monitor, made on first use, that passes each question to its
 * CNetworkStatus member for the same address and port.
 */
#include "NetworkInteraction/WDNetworkMonitor.h"

#include <mutex>

WDNetworkMonitor *WDNetworkMonitor::networkMonitor()
{
    static std::once_flag once;
    static WDNetworkMonitor *monitor = nullptr;
    std::call_once(once, [] { monitor = new WDNetworkMonitor; });
    return monitor;
}

WDNetworkMonitor::WDNetworkMonitor()
{
    mNetworkStatus.SetTarget(mSockAddr, mPort, this);
}

bool WDNetworkMonitor::isNetworkActive()
{
    return mNetworkStatus.networkStatus(mSockAddr, mPort, this);
}
