#pragma once

#include <QList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// A unit of work for an OperationQueue. Cancelling only marks it: an operation cancelled before it
// starts is dropped without running, one already running checks isCancelled() itself.
class Operation {
public:
    virtual ~Operation() = default;

    virtual void main() = 0;

    void cancel() { mCancelled = true; }
    bool isCancelled() const { return mCancelled; }
    // Higher runs first among the waiting operations; equal priorities run in the order added.
    int queuePriority() const { return mQueuePriority; }
    void setQueuePriority(int priority) { mQueuePriority = priority; }

private:
    std::atomic<bool> mCancelled{false};
    std::atomic<int> mQueuePriority{0};
};

// Runs operations on worker threads of its own, at most a given number at a time, the waiting one with
// the highest priority next. Destroying the queue cancels what waits and waits for what runs.
class OperationQueue {
public:
    explicit OperationQueue(int maxConcurrentOperationCount = 1);
    ~OperationQueue();
    OperationQueue(const OperationQueue &) = delete;
    OperationQueue &operator=(const OperationQueue &) = delete;

    void addOperation(std::shared_ptr<Operation> operation);
    // The operations not finished yet, running ones first, then the waiting ones in the order they run.
    QList<std::shared_ptr<Operation>> operations() const;
    void cancelAllOperations();
    void waitUntilAllOperationsAreFinished();

private:
    void run();
    std::shared_ptr<Operation> takeNext();

    int mMaxConcurrent;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    QList<std::shared_ptr<Operation>> mWaiting;
    QList<std::shared_ptr<Operation>> mRunning;
    bool mStopping = false;
    std::vector<std::thread> mThreads;
};

} // namespace platform
