#pragma once

#include "Application Controller/SoftwareUpdate/RKUpdateAvailableWindow.h"
#include "Application Controller/SoftwareUpdate/RKUpdateFeed.h"
#include "Application Controller/SoftwareUpdate/RKUpdateProgressWindow.h"
#include "Application Controller/SoftwareUpdate/RKUpdateRequest.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QWidget;

namespace platform {
class UserDefaults;
}

// Keeps the program current from the maker's update server: checks 120 s after a launch and then every
// 8 hours while "CheckForUpdates" is 1, and on request from the menus. A check fetches the signed
// description; a newer version is offered in a window of its own. Where the program is installed in a
// folder of its own, updating downloads the archive the description vouches for, unpacks it beside the
// install, swaps it in and starts the new version; elsewhere the person is sent to the release's page.
// Every failure is told, and the next automatic check is armed again. Main thread only.
class RKUpdateHandler : public QObject {
    Q_OBJECT

public:
    enum State { kManualUpdateState = 0, kAutomaticUpdateState = 1, kIdleState = 2 };

    struct Environment {
        // The key the maker signs updates with (32 bytes); without one nothing is ever trusted.
        QByteArray publicKey;
        // The description; its signature is served at the same address with ".sig" added.
        QString updateUrl;
        // The folder the archive lies in.
        QString appUpdateUrl;
        QString runningVersion;
        QString bundleName = QStringLiteral("Ravik");
        // The install this program runs from (the folder that holds bin/Ravik).
        QString installPrefix;
        platform::UserDefaults *defaults = nullptr;
        std::function<bool()> networkActive;
        // Quits this program and starts the given one once it has gone.
        std::function<void(const QString &program)> restart;
        std::function<bool(const QUrl &url)> openUrl;
        std::function<QWidget *()> mainWindow;
    };

    // The running program's: its bundle's "RKSoftwareUpdate" resource (addresses and trusted key), its
    // version and install, the standard settings and the desktop's network state.
    static Environment standardEnvironment();

    explicit RKUpdateHandler(Environment environment, QObject *parent = nullptr);
    ~RKUpdateHandler() override;

    // At launch: the first automatic check in 120 s, when the setting asks for them.
    void didTriggerAppLaunch();
    // The menus' "Check for Updates…".
    void manualUpdate();
    // Whether "Check for Updates…" can be chosen now (no check or download under way).
    bool validateMenuItem() const;
    bool isUpdateActive() const { return mCurrentUpdateState == kIdleState; }
    bool isAppUpdateDownloadedButYetToBeReplaced() const { return mUpdateDownloadedButNotReplaced; }
    // At quit: the update that waited for it is put in place (no restart).
    void replaceTheApp();

    void startAutoUpdate(int seconds) { createTimerForUpdateCheck(seconds); }
    void createTimerForUpdateCheck(double seconds);
    void invalidateTimer();
    // What the timer runs.
    void autoUpdate();
    void cancel();

    int state() const { return mCurrentUpdateState; }
    // The armed automatic check's delay in seconds; negative when none is armed.
    double pendingCheckInterval() const;
    RKUpdateAvailableWindow *updateAvailableWindow() const { return mNewDownloadAvailWindow; }
    RKUpdateProgressWindow *progressWindow() const { return mUpdateWindow; }
    QString siteVersion() const { return mSiteVersion; }

signals:
    // The check, download or install has ended, whatever its result (the state is idle again).
    void updateStepEnded();

private:
    void checkForUpdates();
    void descriptionFetched(const QByteArray &data);
    void signatureFetched(const QByteArray &signature);
    void checkVersion(const RKUpdateFeed &feed);
    void putUpUpdateAvailableAlert();
    void windowChoice(RKUpdateAvailableWindow::Choice choice);
    void downloadApplication();
    void archiveDownloaded(const QString &path);
    void putUpInstallNewUpdateWindow();
    void stagingEnded(const QString &staged, const QString &failure);
    void installAndRestartApp();
    void downloadFailed(RKUpdateRequest::Failure failure);
    // Tells the failure, closes the windows, goes back to idle and arms the next automatic check.
    void failWith(const QString &message);
    void endStep();
    // A new request in place of the last; the last is cancelled and goes once its signals have returned.
    void newRequest();
    void retireRequest();
    bool canInstall() const;
    bool automaticChecksOn() const;

    Environment mEnvironment;
    int mCurrentUpdateState = kIdleState;
    QTimer mUpdateTimer;
    QNetworkAccessManager *mNetwork = nullptr;
    std::unique_ptr<RKUpdateRequest> requestObject;
    QByteArray mDescription;
    RKUpdateFeed mFeed;
    QString mSiteVersion;
    QString mSiteUrl;
    QString mStagedTree;
    bool isManualUpdate = false;
    bool mUpdateAlertIsPending = false;
    bool mAppUpdateInstallWindowDisplayIsPending = false;
    bool mUpdateDownloadedButNotReplaced = false;
    QPointer<RKUpdateAvailableWindow> mNewDownloadAvailWindow;
    QPointer<RKUpdateProgressWindow> mUpdateWindow;
};

inline const QString kCheckForUpdatesKey = QStringLiteral("CheckForUpdates");
inline const QString kVersionToSkipKey = QStringLiteral("Version_To_Skip_Key");
inline const QString kLastUpdateCheckKey = QStringLiteral("Last_Update_Check");
inline constexpr int kFirstUpdateCheckDelay = 120;
inline constexpr int kUpdateCheckInterval = 28800;
