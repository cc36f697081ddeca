/*
 * Runs operations on worker threads that are started on demand and kept until the queue is
 * destroyed. addOperation() files work by priority in mWaiting and wakes one worker; each worker
 * loops in run(), where takeNext() moves the first waiting entry to mRunning. One mutex guards
 * both lists and the stop flag, but main() runs with it released, so an operation can itself add
 * others.
 */
#include "Platform/Foundation/OperationQueue.h"

#include <algorithm>

namespace platform {

OperationQueue::OperationQueue(int maxConcurrentOperationCount)
    : mMaxConcurrent(std::max(1, maxConcurrentOperationCount))
{
}

OperationQueue::~OperationQueue()
{
    {
        std::lock_guard lock(mMutex);
        for (const auto &operation : std::as_const(mWaiting))
            operation->cancel();
        mWaiting.clear();
        // Set under the lock, so no later addOperation() can start a thread while mThreads is
        // being joined.
        mStopping = true;
    }
    mWake.notify_all();
    for (std::thread &thread : mThreads)
        thread.join();
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation)
{
    if (!operation)
        return;
    {
        std::lock_guard lock(mMutex);
        if (mStopping)
            return;
        // A stable place by priority, so equal priorities keep their order.
        const auto place = std::find_if(mWaiting.begin(), mWaiting.end(), [&](const auto &waiting) {
            return waiting->queuePriority() < operation->queuePriority();
        });
        // With priorities 5, 3, 3 waiting, a new 3 goes last and a new 4 goes right after the 5.
        mWaiting.insert(place, std::move(operation));
        // Threads are made as work needs them, never more than the limit.
        if (int(mThreads.size()) < mMaxConcurrent &&
            mRunning.size() + mWaiting.size() > qsizetype(mThreads.size()))
            mThreads.emplace_back([this] { run(); });
    }
    mWake.notify_one();
}

QList<std::shared_ptr<Operation>> OperationQueue::operations() const
{
    std::lock_guard lock(mMutex);
    return mRunning + mWaiting;
}

void OperationQueue::cancelAllOperations()
{
    std::lock_guard lock(mMutex);
    for (const auto &operation : std::as_const(mRunning))
        operation->cancel();
    for (const auto &operation : std::as_const(mWaiting))
        operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock lock(mMutex);
    mIdle.wait(lock, [this] { return mWaiting.isEmpty() && mRunning.isEmpty(); });
}

std::shared_ptr<Operation> OperationQueue::takeNext()
{
    std::unique_lock lock(mMutex);
    mWake.wait(lock, [this] { return mStopping || !mWaiting.isEmpty(); });
    // Empty here means the queue is stopping; the null ends the loop in run().
    if (mWaiting.isEmpty())
        return nullptr;
    std::shared_ptr<Operation> next = mWaiting.takeFirst();
    // Moved within one lock, so waitUntilAllOperationsAreFinished() cannot see both lists empty
    // while this operation is in hand.
    mRunning.append(next);
    return next;
}

void OperationQueue::run()
{
    while (std::shared_ptr<Operation> operation = takeNext()) {
        if (!operation->isCancelled())
            operation->main();
        std::lock_guard lock(mMutex);
        mRunning.removeOne(operation);
        if (mRunning.isEmpty() && mWaiting.isEmpty())
            mIdle.notify_all();
    }
}

} // namespace platform
