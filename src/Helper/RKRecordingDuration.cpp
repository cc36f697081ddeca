/*
 * Keeps the running time of a recording as two millisecond stamps, a start and a pause, read from
 * one clock, and formats it for display. A separate one-second timer only prompts the caller to
 * ask again; the time comes from the stamps, so a late tick loses nothing.
 */
#include "Helper/RKRecordingDuration.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>

RKRecordingDuration::~RKRecordingDuration()
{
    stopTicking();
}

QString RKRecordingDuration::title(const QString &caption, qint64 seconds)
{
    // 3725 seconds give "1:02:05"; 125 seconds give "02:05".
    if (seconds >= 3600)
        return QString::asprintf("%s%lld:%02lld:%02lld", qUtf8Printable(caption), seconds / 3600,
                                 seconds / 60 % 60, seconds % 60);
    return QString::asprintf("%s%02lld:%02lld", qUtf8Printable(caption), seconds / 60, seconds % 60);
}

qint64 RKRecordingDuration::now() const
{
    if (mClock)
        return mClock();
    // A steady clock: setting the wall clock mid-recording does not change the time recorded.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RKRecordingDuration::begin()
{
    mStartDate = now();
    mPauseDate = mStartDate;
}

qint64 RKRecordingDuration::recordedSeconds(bool paused) const
{
    const qint64 until = paused ? mPauseDate : now();
    return std::max<qint64>(0, (until - mStartDate) / 1000);
}

void RKRecordingDuration::startTicking(std::function<void()> tick)
{
    if (!mTimer) {
        // A tick passed while the timer exists is ignored: the first one stays until stopTicking.
        mTimer = new QTimer(QCoreApplication::instance());
        mTimer->setInterval(1000);
        QObject::connect(mTimer, &QTimer::timeout, mTimer, [tick = std::move(tick)] { tick(); });
    }
    mTimer->start();
}

void RKRecordingDuration::stopTicking()
{
    if (mTimer) {
        mTimer->stop();
        // The tick itself may stop the ticking, so the timer must outlive its own signal.
        mTimer->deleteLater();
        mTimer = nullptr;
    }
}

bool RKRecordingDuration::isTicking() const
{
    return mTimer && mTimer->isActive();
}
