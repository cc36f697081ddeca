/*
 * Checks how an operation queue orders, limits and drops work, with operations that block on one
 * shared gate. A step logs its name and counts itself as running, then waits; the test spins until
 * enough steps are held, adds or cancels others, opens the gate and waits for the queue to finish.
 * The gate is static and stays open after a test, so each test has to close it again before it
 * adds any step.
 */
#include "Platform/Foundation/OperationQueue.h"

#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// Records its name when it runs; the gate, when set, holds it until opened.
class Step : public platform::Operation {
public:
    Step(QString name, QStringList &log, std::mutex &mutex) : mName(std::move(name)), mLog(log), mMutex(mutex)
    {
    }
    void main() override
    {
        std::unique_lock lock(mMutex);
        mLog.append(mName);
        ++sRunning;
        sMostAtOnce = std::max(sMostAtOnce.load(), sRunning.load());
        // Waiting releases the mutex, so a second step can log and be counted while this one is
        // held.
        sOpen.wait(lock, [] { return sGateOpen; });
        --sRunning;
    }
    static void open(std::mutex &mutex)
    {
        {
            // The flag changes under the mutex the steps wait with, so no step can find the gate
            // closed and then miss the notification.
            std::lock_guard lock(mutex);
            sGateOpen = true;
        }
        sOpen.notify_all();
    }

    static inline bool sGateOpen = false;
    static inline std::condition_variable sOpen;
    static inline std::atomic<int> sRunning{0};
    static inline std::atomic<int> sMostAtOnce{0};

private:
    QString mName;
    QStringList &mLog;
    std::mutex &mMutex;
};

TEST(OperationQueue, WaitingOperationsRunByPriorityAndCancelledOnesNever)
{
    std::mutex mutex;
    QStringList log;
    Step::sGateOpen = false;
    platform::OperationQueue queue(1);
    auto make = [&](const QString &name, int priority) {
        auto step = std::make_shared<Step>(name, log, mutex);
        step->setQueuePriority(priority);
        return step;
    };
    // One holds the queue while the rest line up behind it.
    queue.addOperation(make(QStringLiteral("first"), 0));
    while (Step::sRunning.load() < 1)
        std::this_thread::yield();
    const auto dropped = make(QStringLiteral("dropped"), 2);
    queue.addOperation(make(QStringLiteral("normal a"), 0));
    queue.addOperation(dropped);
    queue.addOperation(make(QStringLiteral("normal b"), 0));
    queue.addOperation(make(QStringLiteral("urgent"), 2));
    // The step that is running still counts, so it and the four waiting ones make five.
    EXPECT_EQ(queue.operations().size(), 5);
    dropped->cancel();
    Step::open(mutex);
    queue.waitUntilAllOperationsAreFinished();

    // "urgent" has priority 2 and passes both normal steps at 0, which keep the order they were
    // added in. "dropped" had priority 2 as well but was cancelled before it could start.
    EXPECT_EQ(log, (QStringList{QStringLiteral("first"), QStringLiteral("urgent"), QStringLiteral("normal a"),
                                QStringLiteral("normal b")}));
    EXPECT_TRUE(queue.operations().isEmpty());
}

TEST(OperationQueue, AtMostTheLimitRunAtOnce)
{
    std::mutex mutex;
    QStringList log;
    Step::sGateOpen = false;
    Step::sMostAtOnce = 0;
    platform::OperationQueue queue(2);
    for (int index = 0; index < 5; ++index)
        queue.addOperation(std::make_shared<Step>(QString::number(index), log, mutex));
    while (Step::sRunning.load() < 2)
        std::this_thread::yield();
    // The others wait behind the two that run; cancelling all drops them.
    queue.cancelAllOperations();
    Step::open(mutex);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(Step::sMostAtOnce.load(), 2);
    // Cancelling also reaches the two held steps, but they had logged before they waited; the
    // other three never start.
    EXPECT_EQ(log.size(), 2);
}

} // namespace
