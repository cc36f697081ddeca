#pragma once

#include <QString>
#include <cstdint>

namespace platform {
class UserDefaults;
}

// Which long-running activities are under way in this process (a capture, a recording, an update, a
// publish ...), and whether this launch is the first, an upgrade or a repeat of the last version. Every
// change of the bits posts RKAppStatusChangeNotification. Main thread only, apart from making the instance.
class RKAppStatus {
public:
    enum StatusBit : int32_t {
        kStillCaptureStatus = 2,
        kSoftwareUpdateStatus = 8,
        kWebCaptureStatus = 16,
        kRecordingSetUpStatus = 32,
        kRecordingStatus = 64,
        kRecordingInterfaceStatus = 128,
        kPublishingStatus = 256,
        kCameraRecordingStatus = 512,
    };
    static constexpr int32_t kRecordingMask =
        kRecordingSetUpStatus | kRecordingStatus | kRecordingInterfaceStatus;
    // The window pool stays paused while any of these is set (it observes the change notification).
    static constexpr int32_t kWindowPoolPauseMask = kStillCaptureStatus | kRecordingInterfaceStatus;

    enum LaunchType : uint64_t {
        kSameVersionLaunch = 1,
        kUpgradeLaunch = 2,
        kFirstLaunch = 3,
    };

    static RKAppStatus *appStatus();

    RKAppStatus(const RKAppStatus &) = delete;
    RKAppStatus &operator=(const RKAppStatus &) = delete;

    // Adds the bits.
    void setAppStatus(int32_t bits);
    // Removes the bits when all of them are set; otherwise the set stays as it is.
    void resetAppStatus(int32_t bits);
    int32_t getAppStatus() const { return mAppStatus; }
    bool isRecording() const { return (mAppStatus & kRecordingMask) != 0; }

    // Decided once per process from the stored last active version.
    uint64_t launchType() const;
    // Stores the running version as the last active one; this run's launch type stays as it was.
    void updateLaunchType();

    // The launch type the stored settings give for the running version.
    static uint64_t launchTypeFor(const platform::UserDefaults &defaults, const QString &runningVersion);

private:
    RKAppStatus() = default;

    void postChange(int32_t bits);

    int32_t mAppStatus = 0;
};

inline const QString RKAppStatusChangeNotification = QStringLiteral("RKAppStatusChangeNotification");
inline const QString kNewStatusKey = QStringLiteral("NewStatus");
inline const QString kLastActiveVersion = QStringLiteral("LastActiveVersion");
inline const QString kWhatsNewIsShown = QStringLiteral("WhatsNewIsShown");
