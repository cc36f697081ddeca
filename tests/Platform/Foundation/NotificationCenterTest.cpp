/*
 * Exercises a notification center from registration to removal: observers are added with a name, a
 * sender and sometimes an owner, a post calls the matching ones, and a token or an owner pointer
 * takes them out again. The observer lambdas capture a test's locals by reference and record what
 * they hear there, so a center may post only while those locals live. Nearly all tests keep a
 * center of their own on the stack; the main-thread test shares the default one. The later tests
 * look at which thread a delivery runs on and at use from several threads at once.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using platform::Notification;
using platform::NotificationCenter;
using platform::ObserverToken;

TEST(NotificationCenter, MatchesByNameAndSenderIdentity)
{
    NotificationCenter center;
    int senderA = 0, senderB = 0;
    QStringList heard;
    center.addObserver("Changed", &senderA, [&](const Notification &n) { heard << "A:" + n.name; });
    center.addObserver("Changed", nullptr, [&](const Notification &n) { heard << "any:" + n.name; });
    // An empty name stands for every name, as a null sender does for every sender, so this
    // observer hears whatever senderB posts.
    center.addObserver({}, &senderB, [&](const Notification &n) { heard << "allB:" + n.name; });
    center.post("Changed", &senderA, {{"NewStatus", 2}});
    center.post("Changed", &senderB);
    center.post("Other", &senderA);
    center.post("Other", &senderB);
    // Four posts give five entries: the first reaches A and any, the second any and allB, the
    // third nobody, because senderA's own observer wants Changed, and the fourth allB alone.
    EXPECT_EQ(heard, (QStringList{"A:Changed", "any:Changed", "any:Changed", "allB:Changed", "allB:Other"}));
}

// Observers of one name and of every name are kept apart; a post still calls them in the order they came.
TEST(NotificationCenter, ObserversOfTheNameAndOfEveryNameHearInTheOrderTheyCame)
{
    NotificationCenter center;
    QStringList heard;
    int owner = 0;
    center.addObserver({}, nullptr, [&](const Notification &) { heard << "every 1"; });
    center.addObserver(
        "Zoom", nullptr, [&](const Notification &) { heard << "zoom 2"; }, &owner);
    center.addObserver(
        {}, nullptr, [&](const Notification &) { heard << "every 3"; }, &owner);
    const ObserverToken fourth =
        center.addObserver("Zoom", nullptr, [&](const Notification &) { heard << "zoom 4"; });
    center.addObserver("Other", nullptr, [&](const Notification &) { heard << "other 5"; });
    center.post("Zoom");
    EXPECT_EQ(heard, (QStringList{"every 1", "zoom 2", "every 3", "zoom 4"}));
    heard.clear();
    center.removeObserver(fourth);
    // Takes out only what the owner registered under Zoom. "every 3" has the same owner but no
    // name, so it stays until the removal by owner alone.
    center.removeObserver(&owner, "Zoom");
    center.post("Zoom");
    EXPECT_EQ(heard, (QStringList{"every 1", "every 3"}));
    heard.clear();
    center.removeObserver(&owner);
    center.post("Other");
    EXPECT_EQ(heard, (QStringList{"every 1", "other 5"}));
}

TEST(NotificationCenter, DeliversUserInfoAndSender)
{
    NotificationCenter center;
    int sender = 0;
    // The callback copies the notification out, so the checks can read it once post has returned.
    Notification received;
    center.addObserver("Status", nullptr, [&](const Notification &n) { received = n; });
    center.post("Status", &sender, {{"NewStatus", 0x20}});
    EXPECT_EQ(received.object, &sender);
    EXPECT_EQ(received.userInfo.value("NewStatus").toInt(), 0x20);
}

TEST(NotificationCenter, RemovalDuringAPostIsSafe)
{
    NotificationCenter center;
    QStringList heard;
    // Both tokens are declared ahead of the observers because the lambdas capture them by
    // reference and read them when called, after the assignments have filled them in.
    ObserverToken second{};
    ObserverToken self{};
    self = center.addObserver("N", nullptr, [&](const Notification &) {
        heard << "self";
        center.removeObserver(self);
    });
    center.addObserver("N", nullptr, [&](const Notification &) {
        heard << "first";
        center.removeObserver(second);
        // Added during the post: hears only the next one.
        center.addObserver("N", nullptr, [&](const Notification &) { heard << "late"; });
    });
    second = center.addObserver("N", nullptr, [&](const Notification &) { heard << "second"; });
    center.post("N");
    // "second" was registered when the post began, but it was removed before its turn came and is
    // skipped.
    EXPECT_EQ(heard, (QStringList{"self", "first"}));
    heard.clear();
    center.post("N");
    // The first observer adds another late one during this post too, and that one again has to
    // wait, so "late" shows up once and not twice.
    EXPECT_EQ(heard, (QStringList{"first", "late"}));
}

TEST(NotificationCenter, RemovalByOwner)
{
    NotificationCenter center;
    int owner = 0, other = 0;
    int calls = 0;
    center.addObserver(
        "A", nullptr, [&](const Notification &) { ++calls; }, &owner);
    center.addObserver(
        "B", nullptr, [&](const Notification &) { ++calls; }, &owner);
    // Adds 100 instead of 1, so the total tells which observers ran: exactly 100 after the post of
    // B means the owner's was not called.
    center.addObserver(
        "B", nullptr, [&](const Notification &) { calls += 100; }, &other);
    center.removeObserver(&owner, "B");
    center.post("B");
    EXPECT_EQ(calls, 100);
    center.post("A");
    EXPECT_EQ(calls, 101);
    center.removeObserver(&owner);
    center.post("A");
    EXPECT_EQ(calls, 101);
}

TEST(NotificationCenter, PostOnWorkerThreadDeliversThere)
{
    NotificationCenter center;
    std::thread::id deliveredOn;
    center.addObserver("Work", nullptr,
                       [&](const Notification &) { deliveredOn = std::this_thread::get_id(); });
    std::thread::id workerId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        center.post("Work");
    });
    // Both ids are plain variables written on the worker, so they may be compared only after the
    // join.
    worker.join();
    EXPECT_EQ(deliveredOn, workerId);
}

TEST(NotificationCenter, PostOnMainThreadArrivesOnTheMainThreadLater)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    std::atomic<bool> onMain{false};
    std::atomic<int> calls{0};
    int owner = 0;
    center.addObserver(
        "FromWorker", nullptr,
        [&](const Notification &n) {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            EXPECT_EQ(n.userInfo.value("n").toInt(), 1);
            ++calls;
        },
        &owner);
    std::thread worker([&] { center.postOnMainThread("FromWorker", nullptr, {{"n", 1}}); });
    // After the join the posting is over, while this thread has not yet turned its event loop, so
    // the count must still be 0.
    worker.join();
    EXPECT_EQ(calls, 0); // queued, not delivered on the worker
    ASSERT_TRUE(testsupport::spinUntil([&] { return calls > 0; }));
    EXPECT_TRUE(onMain);

    center.postOnMainThread("FromWorker", nullptr, {{"n", 1}});
    EXPECT_EQ(calls, 1); // also queued when posted from the main thread
    ASSERT_TRUE(testsupport::spinUntil([&] { return calls > 1; }));
    // The default center outlives this test and would otherwise keep a lambda that refers to its
    // dead locals.
    center.removeObserver(&owner);
}

TEST(NotificationCenter, ConcurrentAddRemoveAndPost)
{
    NotificationCenter center;
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                const ObserverToken token =
                    center.addObserver("N", nullptr, [&](const Notification &) { ++calls; });
                center.post("N");
                center.removeObserver(token);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Each post happens while the thread's own observer is registered, so 4 threads with 500 posts
    // give at least 2000 calls. Observers of the other threads may hear the same post, so the
    // exact number varies from run to run.
    EXPECT_GE(calls, 2000);
}
