#include "NetworkInteraction/CNetworkStatus.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <QNetworkInformation>
#include <gtest/gtest.h>

namespace {

class ReachabilityObserver {
public:
    ReachabilityObserver()
    {
        mToken = platform::NotificationCenter::defaultCenter().addObserver(
            kNetworkStatusChangedNotification, nullptr, [this](const platform::Notification &notification) {
                answers.append(CNetworkStatus::isReachable(notification));
            });
    }
    ~ReachabilityObserver() { platform::NotificationCenter::defaultCenter().removeObserver(mToken); }

    QList<bool> answers;

private:
    platform::ObserverToken mToken;
};

TEST(CNetworkStatus, OnlyReachableAndDirectPostsYes)
{
    CNetworkStatus status;
    int watcher = 0;
    const struct {
        uint32_t flags;
        bool reachable;
    } cases[] = {{65538, true}, {2, false}, {0x10000, false}, {0, false}, {65538 | 4, false}};
    for (const auto &c : cases) {
        ReachabilityObserver observer;
        CNetworkStatus::NetworkReachabilityCallback(&status, c.flags, &watcher);
        EXPECT_EQ(observer.answers, QList<bool>{c.reachable}) << c.flags;
    }
}

TEST(CNetworkStatus, CallbackWithoutTargetOrWatcherPostsNothing)
{
    CNetworkStatus status;
    int watcher = 0;
    ReachabilityObserver observer;
    CNetworkStatus::NetworkReachabilityCallback(nullptr, 65538, &watcher);
    CNetworkStatus::NetworkReachabilityCallback(&status, 65538, nullptr);
    EXPECT_TRUE(observer.answers.isEmpty());
}

TEST(CNetworkStatus, WatchingWithoutReachabilityInformationFailsQuietly)
{
    CNetworkStatus status;
    int watcher = 0;
    EXPECT_EQ(status.lastError(), 0);
    status.SetTarget(QHostAddress(QStringLiteral("0.0.0.0")), 80, &watcher);
    const bool available = QNetworkInformation::instance() && QNetworkInformation::instance()->supports(
                                                                  QNetworkInformation::Feature::Reachability);
    if (!available) {
        EXPECT_EQ(status.lastError(), kNetworkStatusFailed);
        // Unknown reachability holds nothing back.
        EXPECT_TRUE(status.networkStatus(QHostAddress(QStringLiteral("0.0.0.0")), 80, &watcher));
    } else {
        EXPECT_EQ(status.lastError(), 0);
        const auto reachability = QNetworkInformation::instance()->reachability();
        const bool expected = reachability == QNetworkInformation::Reachability::Online ||
                              reachability == QNetworkInformation::Reachability::Unknown;
        EXPECT_EQ(status.networkStatus(QHostAddress(QStringLiteral("0.0.0.0")), 80, &watcher), expected);
    }
}

} // namespace
