#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// Tells that the machine is about to sleep, from logind's PrepareForSleep signal on the system bus. While
// it watches it holds a delay lock, so that what must be kept before the sleep gets the few seconds logind
// allows; dropping the watcher gives the lock back (after the wake a new lock is taken).
class SleepWatcher : public QObject {
    Q_OBJECT

public:
    // Null without a system bus (logged); why is shown by the desktop as the reason of the delay.
    static std::unique_ptr<SleepWatcher> watch(const QString &why, std::function<void()> willSleep);
    ~SleepWatcher() override;

private slots:
    void prepareForSleep(bool sleeping);

private:
    SleepWatcher(QString why, std::function<void()> willSleep);
    void takeDelayLock();
    void releaseDelayLock();

    QString mWhy;
    std::function<void()> mWillSleep;
    int mLock = -1; // the delay lock's file descriptor
};

} // namespace platform
