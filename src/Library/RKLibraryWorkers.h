#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

// How many pieces of the library's work are under way, and a wait for none to be.
class RKWorkCount {
public:
    void begin();
    void end();
    int count() const;
    // Returns once none is under way. On the main thread its events go on being served meanwhile, so that
    // work handing something to the main thread (and waiting for it) still ends.
    void waitUntilNone() const;

private:
    mutable std::mutex mMutex;
    mutable std::condition_variable mNone;
    int mCount = 0;
};

// The library's detached workers (duplicates, saves, imports, placed pictures), which the quit waits for.
class RKLibraryWorkers {
public:
    // Runs the work on a detached thread of its own.
    void run(std::function<void()> work);
    void waitUntilIdle() const { mRunning.waitUntilNone(); }

    // Runs a blocking wait on a thread of its own while the main thread serves its events, and returns once
    // the wait has returned and what it handed to the main thread before returning has run. Off the main
    // thread (or without an application) the wait simply runs here.
    static void serveMainThreadDuring(const std::function<void()> &wait);

private:
    RKWorkCount mRunning;
};
