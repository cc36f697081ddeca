#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// A named queue that runs its tasks one at a time, in the order submitted, on a worker thread of its
// own. Destroying the queue runs what is still queued, then ends the thread; a queue is never destroyed
// by one of its own tasks.
class SerialQueue {
public:
    explicit SerialQueue(QString name);
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    const QString &name() const { return mName; }

    // Queues the task and returns at once.
    void async(std::function<void()> task);
    // Queues the task and returns once it has run. Called from one of this queue's own tasks it runs
    // the task at once instead of waiting for itself.
    void sync(std::function<void()> task);

    // True when called from one of this queue's tasks.
    bool isCurrent() const;

private:
    void run();

    QString mName;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mTasks;
    bool mStopping = false;
    std::thread mThread;
};

} // namespace platform
