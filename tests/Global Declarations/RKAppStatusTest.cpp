#include "Global Declarations/RKAppStatus.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Collects the status notifications posted while it lives.
class StatusObserver {
public:
    StatusObserver()
    {
        mToken = platform::NotificationCenter::defaultCenter().addObserver(
            RKAppStatusChangeNotification, nullptr, [this](const platform::Notification &notification) {
                senders.append(notification.object);
                posted.append(notification.userInfo.value(kNewStatusKey).toInt());
                keys.append(notification.userInfo.keys());
            });
    }
    ~StatusObserver() { platform::NotificationCenter::defaultCenter().removeObserver(mToken); }

    QList<const void *> senders;
    QList<int> posted;
    QList<QStringList> keys;

private:
    platform::ObserverToken mToken;
};

class AppStatusTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear()
    {
        RKAppStatus *status = RKAppStatus::appStatus();
        status->resetAppStatus(status->getAppStatus());
    }

    RKAppStatus *status = RKAppStatus::appStatus();
};

TEST_F(AppStatusTest, OneInstance)
{
    EXPECT_EQ(RKAppStatus::appStatus(), status);
    EXPECT_EQ(status->getAppStatus(), 0);
}

struct Step {
    bool set; // else reset
    int32_t bits;
    int32_t statusAfter;
};

void runSteps(RKAppStatus *status, std::initializer_list<Step> steps)
{
    int n = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << n++ << (step.set ? " set " : " reset ") << step.bits);
        StatusObserver observer;
        if (step.set)
            status->setAppStatus(step.bits);
        else
            status->resetAppStatus(step.bits);
        EXPECT_EQ(status->getAppStatus(), step.statusAfter);
        // One notification from the status object with the bits passed, whether or not the set changed.
        ASSERT_EQ(observer.posted, QList<int>{step.bits});
        EXPECT_EQ(observer.senders, QList<const void *>{status});
        EXPECT_EQ(observer.keys, QList<QStringList>{{kNewStatusKey}});
    }
}

TEST_F(AppStatusTest, SettingAndClearingPostsTheBitsPassed)
{
    runSteps(status, {
                         {true, 2, 2},
                         {true, 2, 2}, // already set: posts again
                         {true, 8, 10},
                         {false, 2, 8},
                         {false, 10, 8}, // 2 is not set: nothing cleared, still posts 10
                         {false, 8, 0},
                     });
}

TEST_F(AppStatusTest, ClearingBitsThatAreNotAllSetChangesNothing)
{
    runSteps(status, {
                         {true, 2, 2},
                         {false, 10, 2}, // 8 is missing: 2 stays
                         {false, 8, 2},
                         {false, 2, 0},
                     });
}

TEST_F(AppStatusTest, BitsAddAndClearIndependently)
{
    runSteps(status, {
                         {true, 2 | 128, 130},
                         {false, 2, 128},
                         {false, 128, 0},
                         {true, 512, 512},
                         {true, 64, 576},
                         {false, 512, 64},
                     });
}

TEST_F(AppStatusTest, RecordingBits)
{
    const struct {
        int32_t bits;
        bool recording;
    } cases[] = {{32, true}, {64, true}, {128, true}, {512, false}, {2 | 8 | 16 | 256, false}, {0, false}};
    for (const auto &c : cases) {
        status->setAppStatus(c.bits);
        EXPECT_EQ(status->isRecording(), c.recording) << c.bits;
        status->resetAppStatus(c.bits);
    }
}

class LaunchTypeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.isValid());
        platform::UserDefaults::setStorageFolder(mFolder.path());
    }

    QTemporaryDir mFolder;
};

TEST_F(LaunchTypeTest, FromTheStoredVersion)
{
    const struct {
        QVariant lastActiveVersion;
        QVariant whatsNewIsShown;
        uint64_t launchType;
    } cases[] = {
        {QStringLiteral("3.0"), {}, RKAppStatus::kSameVersionLaunch},
        {QStringLiteral("2.5"), {}, RKAppStatus::kUpgradeLaunch},
        {QStringLiteral("2.5"), 0, RKAppStatus::kUpgradeLaunch},
        {{}, 1, RKAppStatus::kUpgradeLaunch},
        {{}, 0, RKAppStatus::kFirstLaunch},
        {{}, {}, RKAppStatus::kFirstLaunch},
    };
    int n = 0;
    for (const auto &c : cases) {
        platform::UserDefaults defaults(QStringLiteral("com.example.launch%1").arg(n++));
        defaults.setObject(c.lastActiveVersion, kLastActiveVersion);
        defaults.setObject(c.whatsNewIsShown, kWhatsNewIsShown);
        EXPECT_EQ(RKAppStatus::launchTypeFor(defaults, QStringLiteral("3.0")), c.launchType)
            << c.lastActiveVersion.toString().toStdString() << " / " << c.whatsNewIsShown.toInt();
    }
}

TEST_F(LaunchTypeTest, DecidedOncePerRun)
{
    platform::UserDefaults::setStandardApplicationId(QStringLiteral("com.example.RavikLaunchTest"));
    platform::UserDefaults &defaults = platform::UserDefaults::standardUserDefaults();
    ASSERT_FALSE(defaults.objectForKey(kLastActiveVersion).isValid());

    RKAppStatus *status = RKAppStatus::appStatus();
    EXPECT_EQ(status->launchType(), RKAppStatus::kFirstLaunch);
    status->updateLaunchType();
    // The running version (the resources' Info.plist) is stored for the next run ...
    EXPECT_EQ(defaults.stringForKey(kLastActiveVersion), QStringLiteral("3.0"));
    // ... but this run stays a first launch, whatever the settings say now.
    defaults.setObject(1, kWhatsNewIsShown);
    EXPECT_EQ(status->launchType(), RKAppStatus::kFirstLaunch);
    EXPECT_EQ(RKAppStatus::launchTypeFor(defaults, QStringLiteral("3.0")), RKAppStatus::kSameVersionLaunch);
}

} // namespace
