#pragma once

#include <atomic>
#include <mutex>

class QEventLoop;

// Lets a thread wait for work that another thread does while the waiting thread's own events go on being
// served: wait() returns once stopWaiting() has been called (from any thread), at once when that happened
// before. One wait at a time.
class RKAsynchrnousWait {
public:
    void wait();
    void stopWaiting();

private:
    std::atomic<bool> mShouldStopWaiting{false};
    std::mutex mLock;
    // The loop of the wait under way, set and cleared under the lock.
    QEventLoop *mLoop = nullptr;
};
