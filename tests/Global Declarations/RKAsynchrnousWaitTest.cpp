#include "Global Declarations/RKAsynchrnousWait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <thread>

TEST(RKAsynchrnousWaitTest, AStopBeforeTheWaitLetsItReturnAtOnce)
{
    RKAsynchrnousWait waiter;
    waiter.stopWaiting();
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    waiter.wait();
    // Returned without turning the loop.
    EXPECT_FALSE(served);
    QCoreApplication::processEvents();
    EXPECT_TRUE(served);
}

TEST(RKAsynchrnousWaitTest, TheWaitingThreadServesItsEventsUntilAnotherThreadStopsIt)
{
    RKAsynchrnousWait waiter;
    std::atomic<bool> servedBeforeStop{false};
    std::atomic<bool> stopped{false};
    std::thread worker;
    // The worker is started from an event the wait serves, and stops the wait only once the waiting
    // thread has served a second event: neither can come from anywhere but the wait's own loop.
    QTimer::singleShot(0, [&] {
        worker = std::thread([&] {
            while (!servedBeforeStop)
                std::this_thread::yield();
            stopped = true;
            waiter.stopWaiting();
        });
        QTimer::singleShot(0, [&] { servedBeforeStop = true; });
    });
    waiter.wait();
    worker.join();
    EXPECT_TRUE(servedBeforeStop);
    EXPECT_TRUE(stopped);
}

TEST(RKAsynchrnousWaitTest, AStopFromAnotherThreadRightAfterTheWaitBeganIsNotLost)
{
    for (int round = 0; round < 200; ++round) {
        RKAsynchrnousWait waiter;
        std::thread worker([&] { waiter.stopWaiting(); });
        waiter.wait();
        worker.join();
    }
    SUCCEED();
}
