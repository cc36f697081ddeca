#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

class RKScreenRecordController;
class RKVideoDelegate;

namespace platform {
class SleepWatcher;
class UserDefaults;
} // namespace platform

// The screen recording the helper runs: its record controller, from the request to the end it reports,
// the machine's sleep held off until it is stopped and saved, and a note in the helper's settings of where
// it writes while it runs, from which a recording whose program died is taken up at the next start.
class RKHelperRecording {
public:
    explicit RKHelperRecording(platform::UserDefaults &defaults);
    ~RKHelperRecording();
    RKHelperRecording(const RKHelperRecording &) = delete;
    RKHelperRecording &operator=(const RKHelperRecording &) = delete;

    // Starts the recording's selection stage, reporting to the delegate; asleep is told when the machine
    // is about to sleep. Empty when it came up, else why not.
    QString start(int32_t recordType, const QVariantMap &properties, RKVideoDelegate *reports,
                  std::function<void()> asleep);
    void stopAndSave();
    void cancel();
    void pauseOrResume(int32_t state);
    RKScreenRecordController *controller() const { return mController.get(); }
    // The X window of the recording's area overlay; 0 without one.
    uint32_t windowNumber() const;

    // The recording runs: where it writes is noted.
    void began();
    // It ended in whatever way: the note and the hold on sleep go.
    void ended();
    // A recording a helper that died left: its movie made whole, its package's info; empty when there is
    // none to take up.
    QVariantMap takeUpInterrupted();

private:
    // Released after the call that ends it has returned: its reports arrive from inside that call.
    void release();
    void note(bool running);

    platform::UserDefaults &mDefaults;
    std::unique_ptr<RKScreenRecordController> mController;
    std::unique_ptr<platform::SleepWatcher> mSleepWatcher;
};
