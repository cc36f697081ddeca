#include "Platform/Foundation/FileSyncQueue.h"

#include "Platform/Foundation/MainThread.h"

#include <utility>

namespace platform {

FileSyncQueue::~FileSyncQueue()
{
    {
        std::lock_guard guard(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
}

void FileSyncQueue::add(PendingWrites writes, Completion completion)
{
    ++*mUnfinished;
    {
        std::lock_guard guard(mMutex);
        mWaiting.push_back({std::move(writes), std::move(completion)});
        if (!mThread.joinable())
            mThread = std::thread([this] { run(); });
    }
    mWake.notify_one();
}

bool FileSyncQueue::isIdle() const
{
    return mUnfinished->load() == 0;
}

void FileSyncQueue::waitUntilHandedOver()
{
    std::unique_lock lock(mMutex);
    mHandedOver.wait(lock, [this] { return mWaiting.empty() && !mFlushing; });
}

void FileSyncQueue::run()
{
    std::unique_lock lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStopping || !mWaiting.empty(); });
        if (mWaiting.empty())
            return;
        std::vector<Item> round = std::exchange(mWaiting, {});
        mFlushing = true;
        lock.unlock();

        QStringList files;
        std::vector<qsizetype> counts;
        for (const Item &item : round) {
            const QStringList own = item.writes.filesToSync();
            counts.push_back(own.size());
            files += own;
        }
        const QList<bool> synced = syncFiles(files);
        auto results = std::make_shared<std::vector<std::pair<Completion, bool>>>();
        qsizetype next = 0;
        for (size_t index = 0; index < round.size(); ++index) {
            Item &item = round[index];
            bool durable = true;
            for (qsizetype count = counts[index]; count > 0; --count)
                durable = synced.at(next++) && durable;
            // A replacement goes in place only over files that are all on the disk.
            durable = durable ? item.writes.putReplacementsInPlace() : (item.writes.discard(), false);
            results->emplace_back(std::move(item.completion), durable);
        }
        round.clear();
        onMainThread([results, unfinished = mUnfinished] {
            for (auto &[completion, durable] : *results) {
                if (completion)
                    completion(durable);
                --*unfinished;
            }
        });

        lock.lock();
        mFlushing = false;
        mHandedOver.notify_all();
    }
}

} // namespace platform
