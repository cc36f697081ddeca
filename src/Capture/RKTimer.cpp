/*
 * Wraps a single-shot QTimer that is started anew for each interval, and measures elapsed time
 * with mClock so that pause() can work out what is left for resume().
 */
#include "Capture/RKTimer.h"

#include <QDateTime>

RKTimer::RKTimer(qint64 intervalMs, bool repeats, std::function<void()> fired, QObject *parent)
    : QObject(parent), mInterval(intervalMs), mRepeats(repeats), mFired(std::move(fired)),
      mClock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    mTimer.setSingleShot(true);
    connect(&mTimer, &QTimer::timeout, this, &RKTimer::fire);
}

void RKTimer::schedule(qint64 ms)
{
    mStartedAt = mClock();
    mRemaining = ms;
    mTimer.start(int(std::max<qint64>(0, ms)));
}

void RKTimer::start()
{
    mPaused = false;
    schedule(mInterval);
}

void RKTimer::pause()
{
    if (!mTimer.isActive())
        return;
    mTimer.stop();
    // 1000 ms scheduled and 400 passed leave 600; an overdue timer leaves 0, not a negative wait.
    mRemaining = std::max<qint64>(0, mRemaining - (mClock() - mStartedAt));
    mPaused = true;
}

void RKTimer::resume()
{
    // A second platform timer beside the running one would fire too: a running timer stays as it is.
    if (mTimer.isActive() || !mPaused)
        return;
    mPaused = false;
    schedule(mRemaining);
}

void RKTimer::invalidate()
{
    mTimer.stop();
    mPaused = false;
}

void RKTimer::fire()
{
    mTimer.stop();
    // Rearmed before the callback runs, so the callback can still pause or invalidate the next
    // interval.
    if (mRepeats)
        schedule(mInterval);
    if (mFired)
        mFired();
}
