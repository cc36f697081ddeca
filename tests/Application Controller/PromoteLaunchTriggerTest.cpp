/*
 * Drives the promotion trigger through single launches with a fixed clock and a queue in place of
 * timers, so delays are compared as values and never waited out. Making a trigger through the
 * fixture runs its launch step at once, which either completes or queues work; a test then runs
 * that work by hand and looks at the prompt, the stored answers and the completion count. The
 * first launch date lies in the defaults and the answers in a plain map, and both have to be in
 * place before the trigger is made.
 */
#include "Application Controller/BFPromoteLaunchTrigger.h"
#include "Application Controller/RKAppController.h"
#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/PromotionHost.h"
#include "support/TestSupport.h"

#include <QHash>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A trigger whose clock, timers, main window and status bits are the test's.
class PromoteTrigger : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host works on the test's own map and list, so stored answers and opened links can be
        // read back directly. The lambda hands each key back unchanged.
        testsupport::installPromotionHost(mSettings, mOpened, [](const QString &key) { return key; });
        // The defaults have one fixed name for the whole fixture, so a date left by an earlier
        // test would otherwise decide this launch.
        mDefaults.removeObjectForKey(kFirstLaunchedOn);
        mMainWindow.resize(400, 300);
        mMainWindow.show();
    }

    // The launch step has already run when this returns. The lambdas read the members through this
    // when they are called, so a test can still change mStatus or the window before it runs the
    // queued work, and the trigger must not outlive the fixture.
    std::unique_ptr<BFPromoteLaunchTrigger> trigger(uint64_t launchType)
    {
        BFPromoteLaunchTrigger::Environment environment;
        environment.now = [this] { return mNow; };
        // Work is kept in the order it was asked for, not sorted by delay.
        environment.after = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            mScheduled.push_back({delay, std::move(work)});
        };
        environment.mainWindow = [this] { return &mMainWindow; };
        environment.appStatus = [this] { return mStatus; };
        auto made = std::make_unique<BFPromoteLaunchTrigger>(mDefaults, launchType, environment);
        made->didTriggerAppLaunch([this] { ++mCompleted; });
        return made;
    }

    // Runs the work scheduled first and answers its delay.
    std::chrono::milliseconds runNext()
    {
        // No delay expected here is negative, so an empty queue shows up as a failed comparison
        // instead of a read from an empty vector.
        if (mScheduled.empty())
            return -1ms;
        // The entry is moved out and erased before it runs, because the work may queue more and so
        // change the vector under its own feet.
        auto [delay, work] = std::move(mScheduled.front());
        mScheduled.erase(mScheduled.begin());
        work();
        return delay;
    }

    platform::UserDefaults mDefaults{QStringLiteral("test.promotetrigger")};
    QHash<QString, qint64> mSettings;
    QList<QUrl> mOpened;
    QDateTime mNow = QDateTime(QDate(2026, 6, 10), QTime(12, 0));
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> mScheduled;
    QWidget mMainWindow;
    int32_t mStatus = 0;
    int mCompleted = 0;
};

TEST_F(PromoteTrigger, EachLaunchDecidesWhetherAndWhenToAsk)
{
    constexpr qint64 kDay = 86400;
    // An empty optional leaves its key unset, which is not the same as storing 0. The delay column
    // counts only where completesAtOnce is false. Seven days is the threshold: 604800 s is the
    // full week, and three days in leaves 4 * 86400 = 345600 s to wait. Past the week, the delay
    // is 10 s.
    const struct {
        const char *what;
        uint64_t launchType;
        std::optional<qint64> handled;
        std::optional<qint64> answer;
        std::optional<qint64> daysSinceFirstLaunch;
        bool completesAtOnce;
        std::chrono::milliseconds delay;
        bool resets;
    } cases[] = {
        {"first launch", RKAppStatus::kFirstLaunch, 2, 1, std::nullopt, false, 604800s, true},
        {"upgrade, not rated", RKAppStatus::kUpgradeLaunch, 2, 1, 3, false, 604800s, true},
        {"upgrade, rated", RKAppStatus::kUpgradeLaunch, 1, std::nullopt, 3, true, 0ms, false},
        {"same version, 3 days in", RKAppStatus::kSameVersionLaunch, std::nullopt, std::nullopt, 3, false,
         std::chrono::seconds(4 * kDay), false},
        {"same version, 8 days in", RKAppStatus::kSameVersionLaunch, std::nullopt, 2, 8, false, 10s, false},
        {"same version, never launched", RKAppStatus::kSameVersionLaunch, std::nullopt, std::nullopt,
         std::nullopt, true, 0ms, false},
        {"same version, declined", RKAppStatus::kSameVersionLaunch, std::nullopt, 1, 8, true, 0ms, false},
        {"same version, feedback sent", RKAppStatus::kSameVersionLaunch, 2, std::nullopt, 8, true, 0ms,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        mSettings.clear();
        mScheduled.clear();
        mCompleted = 0;
        if (c.handled)
            mSettings.insert(kBFHandledPromoteOptions, *c.handled);
        if (c.answer)
            mSettings.insert(kBFCancelledPromoteOption, *c.answer);
        // The date is counted back from the fixed clock: 3 days becomes -259200 s.
        if (c.daysSinceFirstLaunch)
            mDefaults.setObject(mNow.addSecs(-*c.daysSinceFirstLaunch * kDay), kFirstLaunchedOn);
        else
            mDefaults.removeObjectForKey(kFirstLaunchedOn);
        const auto made = trigger(c.launchType);
        EXPECT_EQ(mCompleted, c.completesAtOnce ? 1 : 0);
        if (c.completesAtOnce) {
            EXPECT_TRUE(mScheduled.empty());
        } else {
            ASSERT_EQ(mScheduled.size(), 1u);
            EXPECT_EQ(mScheduled.front().first, c.delay);
        }
        // An empty map proves a reset only if the case had put something in, so rows that store
        // nothing cannot pass as one.
        EXPECT_EQ(c.resets, mSettings.isEmpty() && (c.handled || c.answer));
    }
}

TEST_F(PromoteTrigger, ThePromptWaitsForTheStatusToClearThenComesOnTheMainWindow)
{
    mDefaults.setObject(mNow.addDays(-8), kFirstLaunchedOn);
    const auto made = trigger(RKAppStatus::kSameVersionLaunch);
    // Set after the launch step has run: the status matters when the queued work comes to show the
    // prompt, not when it was scheduled.
    mStatus = RKAppStatus::kRecordingStatus;
    EXPECT_EQ(runNext(), 10s);
    EXPECT_EQ(made->window(), nullptr);
    // A change that leaves a bit set changes nothing; the last bit going brings it 5 s later.
    platform::NotificationCenter::defaultCenter().post(RKAppStatusChangeNotification);
    EXPECT_TRUE(mScheduled.empty());
    mStatus = 0;
    platform::NotificationCenter::defaultCenter().post(RKAppStatusChangeNotification);
    EXPECT_EQ(runNext(), 5s);
    ASSERT_NE(made->window(), nullptr);
    EXPECT_EQ(made->window()->parentWidget(), &mMainWindow);
    EXPECT_EQ(made->window()->windowModality(), Qt::WindowModal);
    // Later posts ask nothing more.
    platform::NotificationCenter::defaultCenter().post(RKAppStatusChangeNotification);
    EXPECT_TRUE(mScheduled.empty());
}

TEST_F(PromoteTrigger, FeedbackThroughBothSheetsOpensTheMailAndEndsTheChain)
{
    mDefaults.setObject(mNow.addDays(-8), kFirstLaunchedOn);
    const auto made = trigger(RKAppStatus::kSameVersionLaunch);
    runNext();
    ASSERT_NE(made->window(), nullptr);
    // The first sheet closes and the confirmation takes its place; nothing is opened or stored for
    // good until that one is continued.
    made->feedbackRavik();
    EXPECT_EQ(made->window(), nullptr);
    ASSERT_NE(made->promoteWindow(), nullptr);
    EXPECT_EQ(made->titleField()->text(), platform::localized(QStringLiteral("Feedback_Title")));
    EXPECT_EQ(made->bodyTextField()->text(), platform::localized(QStringLiteral("Feedback_body")));
    made->continuePromoteAction();
    EXPECT_EQ(made->promoteWindow(), nullptr);
    ASSERT_EQ(mOpened.size(), 1);
    EXPECT_EQ(mOpened.first().scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mSettings.value(kBFHandledPromoteOptions), 2);
    EXPECT_EQ(mCompleted, 1);
}

TEST_F(PromoteTrigger, CancellingTheConfirmationDeclinesAndKeepsTheChainWaiting)
{
    mDefaults.setObject(mNow.addDays(-8), kFirstLaunchedOn);
    {
        // The scope ends the first trigger before the next launch is made, so only the second can
        // raise the completion count afterwards.
        const auto made = trigger(RKAppStatus::kSameVersionLaunch);
        runNext();
        made->rateRavik();
        ASSERT_NE(made->promoteWindow(), nullptr);
        // Backing out of the confirmation stores 1, the same answer as in the declined row of the
        // table above, though the user had first chosen to rate.
        made->cancel();
        EXPECT_TRUE(mOpened.isEmpty());
        EXPECT_EQ(mCompleted, 0);
        EXPECT_EQ(mSettings.value(kBFCancelledPromoteOption), 1);
    }
    // The next same-version launch asks nothing.
    mScheduled.clear();
    const auto next = trigger(RKAppStatus::kSameVersionLaunch);
    EXPECT_EQ(mCompleted, 1);
    EXPECT_TRUE(mScheduled.empty());
}

TEST_F(PromoteTrigger, AHiddenMainWindowDelaysThePromptUntilAWindowBecomesActive)
{
    mDefaults.setObject(mNow.addDays(-8), kFirstLaunchedOn);
    // With the window hidden the due work neither shows the prompt nor queues another timer; it
    // waits for a window to become active.
    mMainWindow.hide();
    const auto made = trigger(RKAppStatus::kSameVersionLaunch);
    runNext();
    EXPECT_EQ(made->window(), nullptr);
    EXPECT_TRUE(mScheduled.empty());
    mMainWindow.show();
    mMainWindow.activateWindow();
    // Activation arrives through the event loop, so it has to be spun before the 5 s follow-up
    // appears in the queue.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mScheduled.empty(); }, 5000));
    EXPECT_EQ(runNext(), 5s);
    EXPECT_NE(made->window(), nullptr);
}

} // namespace
