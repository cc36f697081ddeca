#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/SerialQueue.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

using platform::DelayedPerform;
using platform::SerialQueue;

TEST(MainThread, WaitingFromTheMainThreadRunsInline)
{
    bool ran = false;
    platform::onMainThread([&] { ran = true; }, true);
    EXPECT_TRUE(ran);
}

TEST(MainThread, NotWaitingQueuesEvenOnTheMainThread)
{
    bool ran = false;
    platform::onMainThread([&] { ran = true; }, false);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(testsupport::spinUntil([&] { return ran; }));
}

TEST(MainThread, WorkerWaitsForTheMainThread)
{
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> returned{false};
    bool sawRunBeforeReturn = false;
    std::thread worker([&] {
        EXPECT_FALSE(platform::isMainThread());
        platform::onMainThread([&] { ranOnMain = platform::isMainThread(); }, true);
        sawRunBeforeReturn = ranOnMain;
        returned = true;
    });
    EXPECT_TRUE(testsupport::spinUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(sawRunBeforeReturn);
}

// What a task holds is let go on the main thread, after it ran, however soon the main thread ran it:
// an object whose last reference travels in a task (a worker handing itself back) is never destroyed
// on the worker, where its destructor could join that very thread.
TEST(MainThread, WhatATaskHoldsIsReleasedOnTheMainThread)
{
    struct Tracker {
        explicit Tracker(std::atomic<int> *counter) : offMain(counter) {}
        std::atomic<int> *offMain;
        ~Tracker()
        {
            if (!platform::isMainThread())
                ++*offMain;
        }
    };
    // Both threads on one processor: the main thread, woken by a post, then often runs before the worker
    // is back from posting, which is when a task's captures could end on the worker.
    cpu_set_t original;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof original, &original), 0);
    int processor = 0;
    while (processor < CPU_SETSIZE && !CPU_ISSET(processor, &original))
        ++processor;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    constexpr int kTasks = 5000;
    std::atomic<int> offMain{0};
    std::atomic<int> ran{0};
    std::thread worker([&] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        for (int i = 0; i < kTasks; ++i) {
            auto tracker = std::make_shared<Tracker>(&offMain);
            platform::onMainThread([tracker = std::move(tracker), &ran] { ++ran; });
        }
    });
    EXPECT_TRUE(testsupport::spinUntil([&] { return ran.load() == kTasks; }, 60000));
    worker.join();
    pthread_setaffinity_np(pthread_self(), sizeof original, &original);
    EXPECT_EQ(offMain.load(), 0) << "tasks whose captures were destroyed on the posting thread";
}

TEST(SerialQueue, RunsTasksInOrderOnOneThread)
{
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    {
        SerialQueue queue("com.example.order");
        EXPECT_EQ(queue.name(), "com.example.order");
        for (int i = 0; i < 200; ++i) {
            queue.async([&, i] {
                if (i % 17 == 0)
                    QThread::usleep(200); // a slow task must not let later ones overtake it
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
        int seen = -1;
        queue.sync([&] { seen = int(order.size()); });
        EXPECT_EQ(seen, 200);
    }
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), 200);
}

TEST(SerialQueue, SyncFromItsOwnTaskDoesNotDeadlock)
{
    SerialQueue queue("com.example.nested");
    bool inner = false;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        queue.sync([&] { inner = true; });
    });
    EXPECT_TRUE(inner);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, DestructionRunsWhatIsQueued)
{
    std::atomic<int> count{0};
    {
        SerialQueue queue("com.example.drain");
        for (int i = 0; i < 50; ++i)
            queue.async([&] { ++count; });
    }
    EXPECT_EQ(count, 50);
}

TEST(SerialQueue, FailingTaskDoesNotStopTheQueue)
{
    SerialQueue queue("com.example.throw");
    bool after = false;
    queue.async([] { throw std::runtime_error("boom"); });
    queue.sync([&] { after = true; });
    EXPECT_TRUE(after);
}

TEST(DelayedPerform, RunsOnTheMainThreadAfterTheDelay)
{
    bool ran = false;
    bool onMain = false;
    DelayedPerform perform = platform::performAfterDelay(0.01, [&] {
        ran = true;
        onMain = platform::isMainThread();
    });
    EXPECT_TRUE(perform.isPending());
    EXPECT_FALSE(ran);
    ASSERT_TRUE(testsupport::spinUntil([&] { return ran; }));
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(perform.isPending());
}

TEST(DelayedPerform, CancelledPerformNeverRuns)
{
    int ranCancelled = 0;
    bool ranKept = false;
    DelayedPerform cancelled = platform::performAfterDelay(0.0, [&] { ++ranCancelled; });
    DelayedPerform fromWorker;
    std::thread worker([&] { fromWorker = platform::performAfterDelay(0.0, [&] { ++ranCancelled; }); });
    worker.join();
    cancelled.cancel();
    fromWorker.cancel();
    EXPECT_FALSE(cancelled.isPending());
    // A later perform that does run shows the earlier ones had their turn.
    platform::performAfterDelay(0.02, [&] { ranKept = true; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return ranKept; }));
    EXPECT_EQ(ranCancelled, 0);
    cancelled.cancel(); // again, harmless
}
