#pragma once

#include "Capture/RKCaptureProtocols.h"
#include "Helper/RKCaptureControllerDelegate.h"
#include "Helper/RKCapturesInHand.h"
#include "Helper/RKHelperCaptureDelivery.h"
#include "Helper/RKHelperHotKeys.h"
#include "Helper/RKHelperOwnerLink.h"
#include "Helper/RKHelperRecording.h"
#include "Helper/RKHelperSettings.h"
#include "Helper/RKHelperStatusMenus.h"
#include "Helper/RKHotkeyHelperDelegate.h"
#include "Helper/RKRecordingDuration.h"
#include "Helper/RKScreenRecordController.h"
#include "Helper/RKStatusItemPicture.h"
#include "Helper/RKUserDefaultsDelegate.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;
class RKCaptureControllerInterface;
class RKDocumentSaveHandler;
class RKHelperHotkeyHandler;

namespace platform {
class IpcConnection;
class IpcExportedObject;
class IpcServer;
class UserDefaults;
} // namespace platform

// The helper's own command of its status menu's Import Files item.
inline const QString kImportFilesCommand = QStringLiteral("importFiles:");

// The helper's one object that ties it together: vended to the main application as the helper's end of
// the link, it takes capture requests from the link (and from the helper's own hot keys and menu), routes
// their results to the main application or queues them until it starts, and keeps the helper's settings.
// Main thread only.
class CaptureAppDelegate : public RKUserDefaultsDelegate,
                           public RKHotkeyHelperDelegate,
                           public RKCaptureControllerDelegate,
                           public RKVideoDelegate {
public:
    // The helper's own settings domain, and the program that is the main application.
    CaptureAppDelegate(platform::UserDefaults &defaults, QString mainApplicationPath);
    ~CaptureAppDelegate() override;
    CaptureAppDelegate(const CaptureAppDelegate &) = delete;
    CaptureAppDelegate &operator=(const CaptureAppDelegate &) = delete;

    // Start-up.
    void applicationDidFinishLaunching();
    void doInitialization();
    void savePreferences();
    void applicationWillTerminate();
    // Ends the process through the application's normal quit (so that applicationWillTerminate runs), or
    // through the handler given.
    void terminate();
    void setTerminationHandler(std::function<void()> handler) { mTerminationHandler = std::move(handler); }

    // Hide and unhide, mirrored with the main application.
    void applicationDidHide();
    void applicationDidUnhide();
    void applicationIsHidden();
    void applicationIsUnhidden();

    // The link.
    bool isLinked() const;
    void registerConnection();
    void connectionDidDie();
    void clearConnection();
    void stopConnection();
    void parentAppDidLaunch();
    void parentAppWillTerminate();
    void invokePendingActions();
    void addAction(const QString &selector, const QVariantList *arguments);
    void updateDocumentSelectionIfRequired();
    void launchParentProcess();
    void relaunchRavik();
    void appStatusDidChange(const platform::Notification &notification);
    const QVariantList &pendingActions() const { return mActionList; }
    bool isVending() const { return mClientConnection != nullptr; }

    // Capture and recording requests and results.
    void startCaptureWithId(int32_t captureId, const QVariantMap &captureInfo);
    // Empty when the recording's selection stage is up; else why there is none.
    QString startRecordingWithId(int32_t recordType, const QVariantMap &recordingInfo);
    void captureWasTaken(QVariantList &results) override;
    void captureDidEndWithInfo(const QVariantList &results) override;
    bool takesPicturesUnencoded() const override;
    bool sharesPicturesOverTheLink() const override;
    void captureDidCancelled() override;
    void showAllWindow() override;
    uint32_t recordWindowNumber() const override { return mRecording.windowNumber(); }
    void stopAndSaveRecording();
    void cancelRecording();
    void pauseOrResumeRecordingTemp(int32_t state);
    int recordingState() const;
    RKScreenRecordController *recordController() const { return mRecording.controller(); }
    // The record controller's reports.
    void recordingDidEnterBlockingMode() override;
    void recordingDidBegin() override;
    void recordingDidEndWithInfo(const QVariantMap &info) override;
    void recordingDidEndwithError(const QVariantMap &error) override;
    void recordDidCancelled() override;

    // The elapsed time of the recording, shown as the title of the record menu's first item. The status
    // item starts the timer when the record menu opens while not paused and stops it when the menu closes;
    // a pause and the end of the recording stop it too. While it runs the title is refreshed every second.
    void initializeRecordingDurationSupport();
    void startDurationTimer();
    void stopDurationTimer();
    bool isDurationTimerRunning() const;
    void updateRecordingDuration();
    // Whole seconds recorded so far, pauses left out; it stands still while paused.
    qint64 recordedSeconds() const;
    // The caption followed by "mm:ss", or "h:mm:ss" from an hour on.
    static QString recordingDurationTitle(const QString &caption, qint64 seconds);
    // The start moves forward by every completed pause; the pause date is the start of the current pause.
    // Milliseconds on the duration clock.
    void setRecordingStartDate(qint64 milliseconds) { mDuration.setStartDate(milliseconds); }
    void setRecordingPauseDate(qint64 milliseconds) { mDuration.setPauseDate(milliseconds); }
    // A steady clock unless set (tests set their own); milliseconds.
    void setDurationClock(std::function<qint64()> clock) { mDuration.setClock(std::move(clock)); }

    void setCaptureController(RKCaptureControllerInterface *controller) { mCaptureController = controller; }
    // Where captures wait until another holds them, and what a helper that ended left there.
    const RKCapturesInHand &capturesInHand() const { return mDelivery.capturesInHand(); }
    // How long a helper that found captures left behind waits for the main application to link before
    // it keeps them as it keeps a capture taken alone; seconds.
    void setLeftBehindLinkWait(double seconds) { mDelivery.setLeftBehindLinkWait(seconds); }
    RKDocumentSaveHandler *documentSaveHandler() const { return mDelivery.documentSaveHandler(); }

    // Settings.
    static QVariantMap capturePropertiesFromUserDefaultsDictionary(const QVariant &stored);
    static QVariantMap recordingPropertiesFromUserDefaultsDictionary(const QVariant &stored);
    const QVariantMap &captureProperties() const { return mSettings.captureProperties(); }
    void setCaptureProperties(const QVariantMap &properties, bool present = true)
    {
        mSettings.setCaptureProperties(properties, present);
    }
    const QVariantMap &recordingProperties() const { return mSettings.recordingProperties(); }
    void setRecordingProperties(const QVariantMap &properties, bool present = true)
    {
        mSettings.setRecordingProperties(properties, present);
    }
    void changePackageLocation(const QString &path) { mSettings.changePackageLocation(path); }
    void saveInfo(const QVariant &info, const QString &key) override;
    void saveHelperProperties();
    const QVariantMap &helperProperties() const { return mSettings.helperProperties(); }

    void setLaunchType(qint64 launchType) { mLaunchType = launchType; }
    qint64 launchType() const { return mLaunchType; }
    void setAppParams(const QVariantMap &params) { appParams = params; }
    const QVariantMap &getAppParams() const { return appParams; }

    // The status item and its menus, as far as the link concerns them.
    void activateStatusMenu();
    void removeStatusMenu();
    bool isStatusItemShown() const { return mMenus.isItemShown(); }
    void hideUnUsedOptions(bool hide);
    bool unusedOptionsHidden() const { return mMenus.unusedOptionsHidden(); }
    const RKLinkMenu &statusMenu() const { return mMenus.status(); }
    const RKLinkMenu &recordStatusMenu() const { return mMenus.record(); }
    const RKLinkMenu &extDeviceRecordMenu() const { return mMenus.deviceRecord(); }
    // The menu the item carries: the status menu, the record menu while a screen recording runs, the
    // device-record menu while the main application records a camera or device.
    using StatusMenuKind = RKHelperStatusMenus::Kind;
    StatusMenuKind shownMenu() const { return mMenus.shown(); }
    const RKLinkMenu &menuModel(StatusMenuKind kind) const;

    // The item's picture (0 idle, 1 recording, 2 recording glow, 3 paused), by name.
    void updateStatusBarImage(int type);
    int statusImageType() const { return mStatusPicture.type(); }
    // What the item shows now: the alternate picture while its button is on (its menu open).
    QString shownStatusImage() const { return mStatusPicture.shownImage(); }
    bool shownStatusImageIsTemplate() const { return mStatusPicture.shownImageIsTemplate(); }
    bool isStatusButtonOn() const { return mStatusPicture.isButtonOn(); }
    // The item's place on the screen (y up), empty without one; the status item tells where the tray put it.
    QRectF statusMenuRect() const override;
    void setStatusItemGeometryHandler(std::function<QRect()> handler)
    {
        mStatusItemGeometry = std::move(handler);
    }
    bool isAnimating() const { return mStatusPicture.isBlinking(); }

    // The menus' delegate: before a menu shows, as it opens and after it closes.
    void menuNeedsUpdate(StatusMenuKind menu);
    void menuWillOpen(StatusMenuKind menu);
    void menuDidClose(StatusMenuKind menu);
    // Whether the item may be chosen now; the main application decides while linked, by the command.
    bool validateMenuItem(const RKLinkMenuItem &item, const QString &command = QString());

    // The main application's camera or device recording, shown in the item.
    void externalDeviceRecordingDidBegin();
    void externalDeviceRecordingDidEnd();
    void startExternalDeviceDurationTimer();
    void stopExternalDeviceRecordTimer();
    void updateExternalDeviceRecordingDuration();
    bool isExternalDeviceDurationTimerRunning() const;
    // Told whenever the status item, its menus or their items change.
    void setMenusChangedHandler(std::function<void()> handler)
    {
        mMenus.setChangedHandler(std::move(handler));
    }

    // Files given to the helper (dropped, or chosen from its menu) go to the main application's import.
    static bool shouldAcceptDrag(const QStringList &paths);
    bool importItems(const QStringList &paths);
    // The tray takes no drops here: its Import Files item asks for the files in a dialog instead.
    void chooseFilesToImport();
    // Shows the callout under the tray item (the first connection ever).
    void setSpotlightHandler(std::function<void()> handler) { mSpotlight = std::move(handler); }

    // Menu commands; the item is the menu item chosen (nullptr: none, as from a hot key). Option-clicked:
    // chosen by a left click with Option alone held.
    void menuCommand(const QString &command, const RKLinkMenuItem *item, bool optionClicked = false);
    void quitRavikFromHotKey();

    // The hot keys.
    void startHandlingHotKeyWithInfo(const QVariantList &hotKeys, bool authenticated, bool launchState,
                                     bool showUI);
    void startHandlingHotKeyWithInfoIsAuthenticated(const QVariantList &hotKeys, bool authenticated);
    void setHotkeyEditingMode(bool editing);
    static QVariantList getHotKeysList(const QVariantMap &captureProperties);
    QVariantList hotKeyList() const;
    RKHelperHotkeyHandler *hotKeyHandler() const { return mHotKeys.handler(); }
    void handleAction(int32_t action) override;
    void handleEventInParent(int keyCode, qint64 modifiers) override;
    // The X display of the hot keys (empty: the program's own); for tests on a server of their own.
    void setHotKeyDisplay(const QString &displayName) { mHotKeys.setDisplay(displayName); }

    // The table the link serves: the helper's remote interface.
    std::shared_ptr<const platform::IpcExportedObject> exportedObject();

    // For the link's tests: how long a call to the main application may wait.
    void setOwnerReplyTimeout(int milliseconds) { mLink.setReplyTimeout(milliseconds); }
    // For tests: how long the main application has to take a capture handed to it.
    void setHandOverTimeLimit(int milliseconds) { mDelivery.setHandOverTimeLimit(milliseconds); }

private:
    friend class RKHelperRemoteInterface;
    void applyMenuFromOwner(const QString &operation, RKLinkMenu &menu);
    // While a recording runs, where it writes is kept in the settings; a recording whose program died is
    // taken up from there at the next start: its movie made whole and handed on as a finished recording.
    void adoptInterruptedRecording();
    // Keeps results for the main application, which is started to take them.
    void queueForMainApplication(const QString &selector, const QVariantList &arguments);

    platform::UserDefaults &mDefaults;
    RKHelperOwnerLink mLink;
    RKHelperSettings mSettings;
    RKHelperCaptureDelivery mDelivery;

    QString mActiveAppIdentifier;
    std::shared_ptr<platform::IpcServer> mClientConnection;
    bool mShouldSend = true;
    QVariantList mActionList;
    QVariantMap appParams;
    qint64 mLaunchType = 0;

    RKHelperStatusMenus mMenus;
    RKStatusItemPicture mStatusPicture;
    std::unique_ptr<QTimer> mExtDeviceDurationTimer;
    std::function<QRect()> mStatusItemGeometry;
    // The status menu and the idle picture back after a recording; the item stays only when wanted.
    void restoreStatusItemAfterRecording();
    RKHelperHotKeys mHotKeys;
    std::function<void()> mSpotlight;
    void menusChanged();
    void releaseHotKeys();

    RKCaptureControllerInterface *mCaptureController = nullptr;
    RKHelperRecording mRecording;
    // While a recording is asked for or runs: the machine's sleep stops and saves it first.
    QString mRecordingDurationCaption;
    RKRecordingDuration mDuration;
    std::shared_ptr<platform::IpcExportedObject> mExported;
    bool mTerminating = false;
    std::function<void()> mTerminationHandler;
};
