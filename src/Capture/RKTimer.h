#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// A timer that can be paused: what was left of its interval when paused is what it waits after a resume.
// Repeating timers start each next interval in full. A resume while it runs does nothing.
class RKTimer : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // milliseconds

    RKTimer(qint64 intervalMs, bool repeats, std::function<void()> fired, QObject *parent = nullptr);
    // For tests: the clock that measures what is left.
    void setClock(Clock clock) { mClock = std::move(clock); }

    void start();
    void pause();
    void resume();
    void invalidate();
    bool isRunning() const { return mTimer.isActive(); }
    bool isPaused() const { return mPaused; }
    qint64 remaining() const { return mRemaining; }
    // Runs the timer's work now, as its expiry does (tests with a fake clock call it).
    void fire();

private:
    void schedule(qint64 ms);

    qint64 mInterval;
    bool mRepeats;
    std::function<void()> mFired;
    Clock mClock;
    QTimer mTimer;
    qint64 mStartedAt = 0;
    qint64 mRemaining = 0;
    bool mPaused = false;
};
