#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include "Library/RKLibraryWorkers.h"
#include "Platform/Foundation/MainThread.h"

#include <atomic>
#include <future>
#include <thread>

namespace {

// How a worker hands its last piece to the main thread before it ends.
struct Handover {
    const char *name;
    bool waits;
};

class LibraryWorkersHandover : public ::testing::TestWithParam<Handover> {};

} // namespace

// The quit and the import's end wait on the main thread for workers that may themselves need the main
// thread: the wait serves it, and what a worker handed over before it ended has run once the wait returns.
TEST_P(LibraryWorkersHandover, TheMainThreadsWaitServesTheWorkersAndRunsWhatTheyHandedOver)
{
    ASSERT_TRUE(platform::isMainThread());
    RKLibraryWorkers workers;
    std::atomic<int> ran{0};
    const bool waits = GetParam().waits;
    // The workers go on only once the main thread serves its events, that is, once it waits for them.
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    for (int index = 0; index < 3; ++index)
        workers.run([&ran, waits, opened] {
            opened.wait();
            platform::onMainThread([&ran] { ++ran; }, waits);
        });
    platform::onMainThread([&open] { open.set_value(); });
    workers.waitUntilIdle();
    EXPECT_EQ(ran.load(), 3);
}

INSTANTIATE_TEST_SUITE_P(Workers, LibraryWorkersHandover,
                         ::testing::Values(Handover{"WaitingForTheMainThread", true},
                                           Handover{"PostingAndGoingOn", false}),
                         [](const ::testing::TestParamInfo<Handover> &info) { return info.param.name; });

TEST(LibraryWorkers, AWaitOffTheMainThreadReturnsOnceTheWorkersEnded)
{
    RKLibraryWorkers workers;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> ended{false};
    workers.run([released, &ended] {
        released.wait();
        ended = true;
    });
    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        workers.waitUntilIdle();
        waited = ended.load();
    });
    release.set_value();
    waiter.join();
    EXPECT_TRUE(waited.load());
}

TEST(LibraryWorkers, AWaitForABlockingCallOnTheMainThreadRunsWhatTheCallHandedOver)
{
    bool ran = false;
    RKLibraryWorkers::serveMainThreadDuring([&ran] { platform::onMainThread([&ran] { ran = true; }); });
    EXPECT_TRUE(ran);
}
