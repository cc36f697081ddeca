#pragma once

#include <QString>

#include <functional>

class QTimer;

// The time a screen recording has run, pauses left out, as the record menu's first item shows it: its
// start moves forward by every completed pause, and while paused it stands still at the pause's start.
// While its timer runs it tells every second that the time shown is due again. Milliseconds on a steady
// clock unless one is given (tests give their own).
class RKRecordingDuration {
public:
    RKRecordingDuration() = default;
    ~RKRecordingDuration();
    RKRecordingDuration(const RKRecordingDuration &) = delete;
    RKRecordingDuration &operator=(const RKRecordingDuration &) = delete;

    // The caption followed by "mm:ss", or "h:mm:ss" from an hour on.
    static QString title(const QString &caption, qint64 seconds);

    void setClock(std::function<qint64()> clock) { mClock = std::move(clock); }
    qint64 now() const;
    void setStartDate(qint64 milliseconds) { mStartDate = milliseconds; }
    void setPauseDate(qint64 milliseconds) { mPauseDate = milliseconds; }
    void begin();
    void pause() { mPauseDate = now(); }
    void resume() { mStartDate += now() - mPauseDate; }
    // Whole seconds recorded so far.
    qint64 recordedSeconds(bool paused) const;

    // Tells every second until stopped.
    void startTicking(std::function<void()> tick);
    void stopTicking();
    bool isTicking() const;

private:
    QTimer *mTimer = nullptr;
    qint64 mStartDate = 0;
    qint64 mPauseDate = 0;
    std::function<qint64()> mClock;
};
