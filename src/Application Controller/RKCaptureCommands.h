#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class RKCaptureProcessHandlerDelegate;
class RKMainMenu;

namespace platform {
class UserDefaults;
}

// The main application's capture and recording commands: captures by capture id and recordings by
// record type, both asked of the helper over the link, with the hand-off when the main window is in full
// screen; pause, resume, stop and cancel; the recording interface state (status bit, pause item); the
// alerts of recording errors and of a recording cut short by a switch of user; the menus' keys from the
// hot-key table.
class RKCaptureCommands : public QObject {
    Q_OBJECT

public:
    // The link's end the commands go through; replaceable in tests.
    struct Link {
        std::function<bool()> isLinkValid;
        std::function<void(int captureId)> captureWithId;
        std::function<void(int recordType)> initiateRecordingForType;
        // The next recording comes from an Option-click on a record item: the windows stay on screen.
        std::function<void(bool pressed)> setOptionkeyIsPressed;
        std::function<void()> stopRecording;
        std::function<void()> cancelRecording;
        std::function<void(int state)> pauseOrResumeRecordingTemp;
        std::function<bool()> isRecordingPaused;
        std::function<void(bool show)> activateStatusMenu;
    };
    // What the commands ask of the window: full screen, leaving it, and the window alerts go over.
    struct Window {
        std::function<bool()> isFullScreen;
        std::function<void()> leaveFullScreen;
        std::function<QWidget *()> window;
    };

    static constexpr int kSelectionCaptureTag = 1;
    static constexpr int kSelectionWithoutLastShape = -2;
    static constexpr int kRecordingTag = 1;
    static constexpr int kPausedTag = 2;

    RKCaptureCommands(platform::UserDefaults &defaults, Link link, Window window);
    ~RKCaptureCommands() override;

    void installIn(RKMainMenu &menu);

    // A capture by id; in full screen it waits until the window has left it, unless Alt is held.
    void capture(int captureId);
    // The capture menu item's id: the default selection capture ignores the last selection shape.
    static int captureIdForTag(int tag);
    // optionClick: chosen by a left click with Option (Alt) alone, which keeps the windows on screen.
    void recordScreenOfType(int recordType, bool optionClick = false);
    // A record command from the helper: no full-screen hand-off.
    void invokeRecordScreenActionThroughHotkeyForType(int recordType);
    // The window left full screen: the waiting capture or recording goes.
    void windowDidExitFullScreen();
    bool isWaitingForFullScreenExit() const { return mCaptureAfterTogglingFromFullScreen; }

    void pauseOrResumeRecording();
    void updateRecordingUIForState(int state);
    void stopRecording();
    void cancelRecording();
    void recordUIUpdate(bool recording);
    void endRecordingSession();
    bool isRecordingInterfaceShown() const;
    QAction *pauseOrResumeMenuItem() const { return mPauseOrResumeMenuItem; }

    // The helper's error report: an alert, queued while a sheet or modal window is up; the session
    // ends at once either way.
    void errorWhileRecording(const QVariantMap &info);
    // The user's session became inactive (true) or active again (false).
    void userSwitched(bool resigned);
    bool userSwitchedDuringRecording() const { return mUserSwitched; }

    // The keys of the capture and recording items follow the hot-key table each time the menu opens;
    // a removed hot key ("---") removes the item's keys.
    void updateMenuKeys();

    // Refills the toolbar's record menu: the two record commands, or while recording the recording
    // menu's commands without their keys.
    void setRecordTolbarItemForMenu(QMenu *menu);

    // Whether the computer-audio device is there; asked when the menu opens, not on every check.
    void setAudioDeviceTest(std::function<bool()> test) { mAudioDeviceTest = std::move(test); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sendRecording(int recordType, bool optionClick = false);
    // The menus of a record item tell an Option-click on it from the other ways to choose it.
    void watchForOptionClicks(QAction *item);
    bool takeOptionClick(const QAction *item);
    void showQueuedAlerts();
    void observeSession(bool observe);
    bool blockedBySheet() const;

    platform::UserDefaults &mDefaults;
    Link mLink;
    Window mWindow;
    QPointer<RKMainMenu> mMenu;
    QPointer<QAction> mPauseOrResumeMenuItem;
    std::function<bool()> mAudioDeviceTest;
    bool mAudioDeviceInstalled = false;
    bool mUserSwitched = false;
    bool mCaptureAfterTogglingFromFullScreen = false;
    bool mIsScreenRecordingInitiated = false;
    int mVideoRecordingType = 0;
    int mCaptureValue = 0;
    bool mObservingSession = false;
    QPointer<QAction> mOptionClickedItem; // the item the last release in a watched menu Option-clicked
    QList<QVariantMap> mQueuedErrors;
};
