/*
 * Checks how RKLaunchTriggerHandler runs chains of launch clients when the app starts. Each test
 * registers clients that write to a Log on its own stack, launches chains of their names, then
 * calls the stored completions by hand to decide when a chain may go on. Successors start from the
 * main event loop, so a test has to turn that loop before it looks for them.
 */
#include "Application Controller/RKLaunchTriggerHandler.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Clients that log their start and keep their completion for the test to call.
struct Log {
    QStringList started;
    QList<bool> onMainThread;
    QMap<QString, std::function<void()>> completions;
};

class LoggingClient : public RKLaunchTriggerInterface {
public:
    LoggingClient(Log &log, QString name) : mLog(log), mName(std::move(name)) {}
    void didTriggerAppLaunch(std::function<void()> completion) override
    {
        mLog.started.append(mName);
        mLog.onMainThread.append(QThread::currentThread() == QCoreApplication::instance()->thread());
        // Inserting under a name already present replaces the completion, so after a second launch
        // the map holds the newer one.
        mLog.completions.insert(mName, std::move(completion));
    }

private:
    Log &mLog;
    QString mName;
};

// The factories keep a reference to the caller's Log, so a chain may name only clients registered
// by the test that is running. The handler knows "TestA" where the log says "A".
void registerLogged(Log &log, const QStringList &names)
{
    for (const QString &name : names)
        RKLaunchTriggerHandler::registerClient(QStringLiteral("Test") + name, [&log, name] {
            return std::make_unique<LoggingClient>(log, name);
        });
}

// Each inner list becomes one element: {{"A", "B"}, {"C"}} gives two entries, [TestA, TestB] and
// [TestC].
QVariantList chains(std::initializer_list<QStringList> lists)
{
    QVariantList all;
    for (const QStringList &list : lists) {
        QStringList named;
        for (const QString &name : list)
            named.append(QStringLiteral("Test") + name);
        all.append(named);
    }
    return all;
}

TEST(LaunchTriggers, ChainsRunSideBySideAndEachClientWaitsForTheOneBefore)
{
    Log log;
    registerLogged(log, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    RKLaunchTriggerHandler::didLaunchApp(chains({{"A", "B"}, {"C"}}));
    EXPECT_EQ(log.started, (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    // The successor starts on a later turn of the main loop, not inside the completion.
    log.completions.value(QStringLiteral("A"))();
    EXPECT_EQ(log.started.size(), 2);
    ASSERT_TRUE(testsupport::spinUntil([&] { return log.started.size() == 3; }));
    EXPECT_EQ(log.started.last(), QStringLiteral("B"));
    // A second call of a completion changes nothing.
    log.completions.value(QStringLiteral("A"))();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.started.size(), 3);
}

TEST(LaunchTriggers, AnUnknownNameEndsItsChainAndAWorkerCompletionStartsTheNextOnTheMainThread)
{
    Log log;
    registerLogged(log, {QStringLiteral("D"), QStringLiteral("E")});
    RKLaunchTriggerHandler::didLaunchApp(chains({{"D", "NoSuchClient", "E"}}));
    ASSERT_EQ(log.started, QStringList{QStringLiteral("D")});
    log.completions.value(QStringLiteral("D"))();
    // An absence cannot be waited for, so a wrongly started E gets five turns of the loop to show
    // up.
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(log.started, QStringList{QStringLiteral("D")});

    RKLaunchTriggerHandler::didLaunchApp(chains({{"D", "E"}}));
    std::thread worker(log.completions.value(QStringLiteral("D")));
    // Joining first means the log is read only after the worker has finished with the completion.
    worker.join();
    ASSERT_TRUE(testsupport::spinUntil([&] { return log.started.endsWith(QStringLiteral("E")); }));
    EXPECT_TRUE(log.onMainThread.last());
}

} // namespace
