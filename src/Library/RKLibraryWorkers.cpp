#include "Library/RKLibraryWorkers.h"

#include "Platform/Foundation/MainThread.h"

#include <QEventLoop>
#include <thread>

void RKWorkCount::begin()
{
    std::lock_guard guard(mMutex);
    ++mCount;
}

void RKWorkCount::end()
{
    std::lock_guard guard(mMutex);
    if (--mCount == 0)
        mNone.notify_all();
}

int RKWorkCount::count() const
{
    std::lock_guard guard(mMutex);
    return mCount;
}

void RKWorkCount::waitUntilNone() const
{
    const auto none = [this] {
        std::unique_lock lock(mMutex);
        mNone.wait(lock, [this] { return mCount == 0; });
    };
    if (count() == 0)
        return;
    RKLibraryWorkers::serveMainThreadDuring(none);
}

void RKLibraryWorkers::run(std::function<void()> work)
{
    mRunning.begin();
    std::thread([this, work = std::move(work)]() mutable {
        work();
        // What the work holds (documents among it) goes before the count says it ended, so that whoever
        // waits for the workers never races the last reference to a document.
        work = nullptr;
        mRunning.end();
    }).detach();
}

void RKLibraryWorkers::serveMainThreadDuring(const std::function<void()> &wait)
{
    if (!platform::isMainThread()) {
        wait();
        return;
    }
    QEventLoop loop;
    // The end of the wait is queued behind whatever the waited-for work handed to the main thread first.
    std::thread waiter([&wait, &loop] {
        wait();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    waiter.join();
}
