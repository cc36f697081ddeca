#pragma once

#include "Platform/Foundation/DeferredWrites.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Makes sets of written files durable on a thread of its own, so that the writers go on with their next
// work meanwhile, then runs each set's completion on the main thread. Sets that arrive while a round is
// being flushed wait and go together in the next round, whose files are all flushed at once: the disk's
// waits are paid per round, not per file. A round's completions run together in one turn of the main
// thread, so what they store can go into one commit. Destroying the queue finishes the sets handed in.
class FileSyncQueue {
public:
    // durable: every file of the set is on the disk and its replacements are in place.
    using Completion = std::function<void(bool durable)>;

    FileSyncQueue() = default;
    ~FileSyncQueue();
    FileSyncQueue(const FileSyncQueue &) = delete;
    FileSyncQueue &operator=(const FileSyncQueue &) = delete;

    void add(PendingWrites writes, Completion completion);
    // No set is waiting, being flushed, or has a completion still to run on the main thread.
    bool isIdle() const;
    // Waits until every set added so far has been flushed and its completion handed to the main thread.
    void waitUntilHandedOver();

private:
    struct Item {
        PendingWrites writes;
        Completion completion;
    };
    void run();

    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mHandedOver;
    std::vector<Item> mWaiting;
    bool mFlushing = false;
    bool mStopping = false;
    // Sets whose completion has not run yet; shared with the main-thread work that runs them, which may
    // outlive the queue.
    std::shared_ptr<std::atomic<int>> mUnfinished = std::make_shared<std::atomic<int>>(0);
    std::thread mThread;
};

} // namespace platform
