#include "Global Declarations/RKAppStatus.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"

#include <atomic>

namespace {

std::atomic<uint64_t> gLaunchType{0};

QString runningVersion()
{
    return platform::Bundle::mainBundle()
        .objectForInfoDictionaryKey(platform::kBundleShortVersionKey)
        .toString();
}

} // namespace

RKAppStatus *RKAppStatus::appStatus()
{
    static RKAppStatus *const status = new RKAppStatus();
    return status;
}

void RKAppStatus::setAppStatus(int32_t bits)
{
    mAppStatus |= bits;
    postChange(bits);
}

void RKAppStatus::resetAppStatus(int32_t bits)
{
    if ((mAppStatus & bits) == bits)
        mAppStatus ^= bits;
    postChange(bits);
}

void RKAppStatus::postChange(int32_t bits)
{
    platform::NotificationCenter::defaultCenter().post(RKAppStatusChangeNotification, this,
                                                       {{kNewStatusKey, int(bits)}});
}

uint64_t RKAppStatus::launchTypeFor(const platform::UserDefaults &defaults, const QString &runningVersion)
{
    const QVariant stored = defaults.objectForKey(kLastActiveVersion);
    if (stored.isValid())
        return stored.toString() == runningVersion ? kSameVersionLaunch : kUpgradeLaunch;
    return defaults.integerForKey(kWhatsNewIsShown) != 0 ? kUpgradeLaunch : kFirstLaunch;
}

uint64_t RKAppStatus::launchType() const
{
    uint64_t type = gLaunchType.load();
    if (type != 0)
        return type;
    type = launchTypeFor(platform::UserDefaults::standardUserDefaults(), runningVersion());
    uint64_t expected = 0;
    // Another thread may have decided first; its answer stands.
    if (!gLaunchType.compare_exchange_strong(expected, type))
        return expected;
    return type;
}

void RKAppStatus::updateLaunchType()
{
    if (launchType() != kSameVersionLaunch)
        platform::UserDefaults::standardUserDefaults().setObject(runningVersion(), kLastActiveVersion);
}
