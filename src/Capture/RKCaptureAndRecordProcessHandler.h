#pragma once

#include "Capture/RKCaptureProtocols.h"
#include "Library/RKLibraryNotifications.h"
#include "Preferences/RKHotKeyErrorHandler.h"
#include "UI/Editor/RKMainWindowNotifications.h"

#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <deque>
#include <memory>

class RKCaptureProcessHandlerDelegate;

namespace platform {
class IpcConnection;
class IpcExportedObject;
class IpcServer;
class UserDefaults;
} // namespace platform

// The main application's end of the link: starts the helper (replacing a copy from another place or of
// another version), vends the owner interface to it, connects to it, relaunches it when a request finds the
// link dead, sends it capture requests and turns their results into documents, and at quit stops it or
// leaves it running. Main thread only.
class RKCaptureAndRecordProcessHandler : public RKHotKeyErrorHandlerDelegate {
public:
    static RKCaptureAndRecordProcessHandler *captureRecordProcessHandler();
    RKCaptureAndRecordProcessHandler(const RKCaptureAndRecordProcessHandler &) = delete;
    RKCaptureAndRecordProcessHandler &operator=(const RKCaptureAndRecordProcessHandler &) = delete;

    void setMDelegate(RKCaptureProcessHandlerDelegate *delegate) { mDelegate = delegate; }
    // The menu-capture alert's default button: the shortcut pane of the preferences.
    void showShortcutPreference() override;
    RKCaptureProcessHandlerDelegate *delegate() const { return mDelegate; }

    // The helper program this application starts: RAVIK_HELPER_PATH, else RavikHelper beside this program.
    static QString ravikHelperPath();
    // The version a helper program reports; empty when it cannot be asked.
    static QString helperVersionAt(const QString &program);

    void launchProcess();
    bool checkForProcess() const;
    void verifyConnection();
    void registerConnection();
    void registerConnectionWithInfo(bool helperWasRunning);
    // Starts the helper unless one runs, then links to it after the connect delay.
    void finishLaunch(bool helperWasRunning);
    void terminateProcess(bool stopHelper, const QVariantMap &parameters);
    void requestForRelaunch();
    bool isLinkValid() const;

    // Capture requests and their results.
    void captureWithId(int32_t captureId);
    // Whether the helper's menu item of that command may be chosen now.
    bool validateHelperMenuCommand(const QString &command) const;
    void captureDidEndWithInfo(const QVariantList &results);
    void captureDidEndOnMainThread(const QVariantList &results);
    void captureDidCancelled();
    void captureDidEndwithError();
    void showAllWindow();
    void showApplicationWindow();
    void showPreferencePanel();
    void resetAppStatus(int32_t bits);
    void processIsHidden();
    void processIsUnhidden();
    void processWillTerminate();
    void applicationIsHidden();
    void applicationIsUnhidden();
    bool isInTimedCaptureMode();
    void handleEvent(qint64 keyCode);
    void setOptionkeyIsPressed(bool pressed) { mOtionKeyIsPressed = pressed; }

    // Recording requests and their results.
    void initiateRecordingForType(int32_t recordType, RKCaptureProcessHandlerDelegate *delegate);
    void stopRecording();
    void cancelRecording();
    void pauseOrResumeRecordingTemp(int32_t state);
    // Whether the helper's recording is paused (its recording state 1).
    bool isRecordingPaused();
    void stopAfterInitiatingTermination();
    void setVideoRecordingDelegate(RKCaptureProcessHandlerDelegate *delegate)
    {
        mVideoRecorderDelegate = delegate;
    }
    void recordingDidEnterBlockingMode();
    void recordingDidBegin();
    void recordingDidEndWithInfo(const QVariantMap &info);
    void recordingDidEndwithError(const QVariantMap &error);
    void recordDidCancelled();
    bool isTerminationInitiated() const { return mTerminationInitiated; }

    // Hot keys in the helper.
    void registerHotkeysInHelper();
    void registerHotkeysInHelperWithUIState(bool showUI);
    void setHotkeyEditingMode(bool editing);
    // The helper's tray item comes or goes as the setting says.
    void setStatusMenuShown(bool shown);

    // The settings dictionaries sent with requests, built from this application's settings.
    QVariantMap capturePropertiesFromUserdefaults() const;
    QVariantMap recordingPropertiesFromUserdefaults() const;
    static QVariantList getHotKeysList(const QVariantMap &hotKeysValues);

    int32_t lastCaptureMode() const { return mLastCaptureMode; }
    bool isTerminateActionIntiatedfromHelper() const { return mIsTerminateActionIntiatedfromHelper; }
    void setIsTerminateActionIntiatedfromHelper(bool value) { mIsTerminateActionIntiatedfromHelper = value; }

    // The owner interface served to the helper.
    std::shared_ptr<const platform::IpcExportedObject> exportedObject();

    // For tests: the waits of the start sequence and the settings this handler reads.
    void setConnectDelays(double afterLaunch, double afterRelaunch);
    void setUserDefaults(platform::UserDefaults *defaults) { mDefaults = defaults; }
    // Drops both connections and the proxy, as at the end of a run.
    void reset();

private:
    // A stop, cancel or pause for a recording whose helper died: the helper is started again, the session
    // ends here, and the user learns whether what was recorded is kept (the helper's next start hands a
    // written movie over) or lost. False when the helper was not reached.
    bool reachHelperWhileRecording(const QString &operation, const QVariantList &arguments = {});
    void recordingLostWithTheHelper();
    RKCaptureAndRecordProcessHandler();
    platform::UserDefaults &defaults() const;
    QVariant callHelper(const QString &operation, const QVariantList &arguments = {});
    // A capture result as it came over the link with its pictures in shared memory, made plain.
    static QVariantMap takeSharedPictures(QVariantMap info);
    // Whether the helper lets this application have the capture of that hand-over id.
    bool helperGivesCapture(const QString &id);
    void clearStillCaptureStatus();
    void showWindowsAfterRecording();
    void launchHelper();
    // Connects to the helper's name and sets the link up; answers whether the link is valid. Quiet, a
    // helper not serving yet is not logged.
    bool linkToHelper(bool quiet = false);
    // A helper whose link died while this application runs is started again, a few times a minute at most.
    void helperLinkDied(const platform::IpcConnection *connection);
    void restartHelper();
    void askAgainForTheCaptureLostWithTheHelper();
    void linkToRestartedHelper(int attemptsLeft);

    std::shared_ptr<platform::IpcConnection> mConnection;
    std::shared_ptr<platform::IpcServer> mOwnerConnection;
    std::shared_ptr<platform::IpcConnection> m_Proxy;
    RKCaptureProcessHandlerDelegate *mDelegate = nullptr;
    bool mPreferenceWindowWasVisible = false;
    // The main window was on the screen and a capture hid it: the capture's end brings it back.
    bool mWindowHiddenForCapture = false;
    int32_t mLastCaptureMode = -2;
    // The still capture a helper that died had been asked for and had not ended; asked of the helper
    // started again (-2: none).
    int32_t mCaptureLostWithHelper = -2;
    bool mOtionKeyIsPressed = false;
    QString mRecordingMoviePath; // where the last recording asked for writes its movie
    bool mIsTerminateActionIntiatedfromHelper = false;
    bool mTerminationInitiated = false;
    RKCaptureProcessHandlerDelegate *mVideoRecorderDelegate = nullptr;
    std::shared_ptr<platform::IpcExportedObject> mExported;
    double mConnectDelay = 2.0;
    double mReconnectDelay = 1.0;
    platform::UserDefaults *mDefaults = nullptr;
    // When the helper was last started again (milliseconds since the epoch), within the last minute.
    std::deque<qint64> mRestartTimes;
    // The helper's names of the captures taken from it: one it hands over again after it died in the
    // middle of the first hand-over is not taken twice.
    QSet<QString> mCapturesTaken;
    bool mRestartPending = false;
    // Counts reset(): what was scheduled for an earlier run does nothing.
    int mRunNumber = 0;
};

inline const QString kRunningCaptureAppVersion = QStringLiteral("RunningCaptureAppVersion");
inline const QString kRunHelperAfterRavikQuit = QStringLiteral("RunHelperAfterRavikQuit");
inline const QString kEnableAssistiveDeviceState = QStringLiteral("EnableAssistiveDeviceState");
inline const QString kShowRavikIn = QStringLiteral("ShowRavikIn");
inline const QString AppInRecordingModeNotification = QStringLiteral("AppInRecordingModeNotification");
inline const QString WindowLayoutChanged = QStringLiteral("WindowLayoutChanged");
inline const QString WindowLayoutKey = QStringLiteral("WindowLayoutKey");
inline const QString PreferenceWindowDidHideNotification =
    QStringLiteral("PreferenceWindowDidHideNotification");
inline const QString MainWindowDidUnHideNotificationForPreference =
    QStringLiteral("MainWindowDidUnHideNotificationForPreference");
inline const QString kMovieCreationErrorNotification = QStringLiteral("MovieCreationErrorNotification");
