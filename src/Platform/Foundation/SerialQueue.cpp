#include "Platform/Foundation/SerialQueue.h"

#include "Platform/Foundation/FoundationLogging.h"

#include <exception>
#include <pthread.h>

namespace platform {

SerialQueue::SerialQueue(QString name) : mName(std::move(name))
{
    mThread = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
    }
    mWake.notify_one();
    mThread.join();
}

void SerialQueue::async(std::function<void()> task)
{
    if (!task)
        return;
    {
        std::lock_guard lock(mMutex);
        mTasks.push_back(std::move(task));
    }
    mWake.notify_one();
}

void SerialQueue::sync(std::function<void()> task)
{
    if (!task)
        return;
    if (isCurrent()) {
        task();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    async([&] {
        task();
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == mThread.get_id();
}

void SerialQueue::run()
{
    // Thread names are limited to 15 bytes; the start of the name is enough to tell queues apart.
    pthread_setname_np(pthread_self(), mName.toUtf8().left(15).constData());
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(mMutex);
            mWake.wait(lock, [this] { return mStopping || !mTasks.empty(); });
            if (mTasks.empty())
                return;
            task = std::move(mTasks.front());
            mTasks.pop_front();
        }
        try {
            task();
        } catch (const std::exception &exception) {
            qCWarning(lcFoundation) << "A task on the queue" << mName << "failed:" << exception.what();
        } catch (...) {
            qCWarning(lcFoundation) << "A task on the queue" << mName << "failed";
        }
    }
}

} // namespace platform
