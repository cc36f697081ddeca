#pragma once

#include "Capture/RKCaptureProcessHandlerDelegate.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKLibraryNotifications.h"
#include "Platform/Network/LoopbackHttpServer.h"
#include "Platform/System/SessionWatcher.h"
#include "Preferences/RKPreferenceControllerDelegate.h"
#include "UI/PolishedWindow.h"

#include <QDialog>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class RKAboutController;
class RKApplicationCommands;
class RKApplicationExt;
class RKApplicationToolBarController;
class RKBrowserProgress;
class RKCaptureCommands;
class RKEulaController;
class RKMainMenu;
class RKMainUIController;
class RKShareCommands;
class RKWindowFrame;
class RKPackageController;
class RKPreferenceController;
class RKSingleInstance;

namespace platform {
class UserDefaults;
}

inline const QString RKApplicationWillTerminateNotification =
    QStringLiteral("RKApplicationWillTerminateNotification");
inline const QString kHelperWarningMessageShown = QStringLiteral("HelperWarningMessageShown");
inline const QString kFirstLaunchedOn = QStringLiteral("FirstLaunchedOn");
inline const QString kRavikWindowFrame = QStringLiteral("ravikWindow");
// The marker beside the program that says it runs from the distribution image.
inline const QString kDiskImageMarker = QStringLiteral(".Ravik_Dmg.png");

// The main application's controller: the start-up in five stages (created, launched, set up, loading the
// library on a worker, ready), the one decision path of every quit and the saving before the end, the
// main window, and the application's side of the helper link.
class RKAppController : public QObject,
                        public RKCaptureProcessHandlerDelegate,
                        public RKPreferenceControllerDelegate {
    Q_OBJECT

public:
    enum LaunchStage : uint64_t {
        kStageCreated = 0,
        kStageDidFinishLaunching = 1,
        kStagePostLaunch = 2,
        kStageLoadingLibrary = 3,
        kStageReady = 4,
    };
    // Where a quit comes from. Only a user at the program can answer its questions; a signal or the end
    // of the session quits with the answers that keep everything (the recording stopped and saved).
    enum class QuitSource { User, Signal, Session, Helper };
    // The answers of the quit decision.
    enum TerminateReply { kTerminateCancel = 0, kTerminateNow = 1 };

    // The least free space the library's volume needs to start: 50 MiB.
    static constexpr qint64 kMinimumLibraryFreeSpace = 52428800;

    // Registers the default settings; runs once, before anything else reads them.
    static void initialize(platform::UserDefaults &defaults);

    // Without an application object (tests) the controller runs on whatever application there is.
    explicit RKAppController(RKApplicationExt *application);
    ~RKAppController() override;

    // The single-instance test. False in a second launch, which has handed its files to the running one
    // (or told the user it could not) and must end.
    bool prepareAppCreation(const QStringList &files);
    bool isCreated() const { return mCreated; }
    bool rk_areMultipleInstancesActive();

    void awakeFromNib();
    void applicationDidFinishLaunching();
    bool prepareForLaunch();
    void handlePostLaunch();
    void displayMainUIElements();
    void displayMainWindow();
    void loadLibrary();
    void loadData();
    void dataDidLoad(RKDatabaseBuilder::LoadResult result);

    // The two start checks, with what they read made replaceable.
    using FreeSpaceSource = std::function<std::optional<qint64>(const QString &path)>;
    static bool startedFromDiskImage(const QString &applicationFolder);
    static bool hasFreeSpaceToStart(const QString &homeFolder, const QString &libraryPath,
                                    const FreeSpaceSource &freeSpace);
    void setFreeSpaceSource(FreeSpaceSource source) { mFreeSpaceSource = std::move(source); }
    void setApplicationFolder(const QString &folder) { mApplicationFolder = folder; }
    void setHomeFolder(const QString &folder) { mHomeFolder = folder; }
    // Started by the session at log-in (the window then stays hidden).
    static bool isLaunchedBySession();

    // Files given to the application (by a later launch or the command line): queued until the library
    // is ready, then imported.
    void openFiles(const QStringList &arguments);
    QStringList pendingImports() const { return mTempImportArray; }
    // The files to import: each once, none that lies inside the library.
    static QStringList importableFiles(const QStringList &files, const QString &libraryPath);
    using Importer = std::function<void(const QStringList &files)>;
    void setImporter(Importer importer) { mImporter = std::move(importer); }

    // The quit sequence.
    void terminate(QuitSource source);
    TerminateReply applicationShouldTerminate(QuitSource source);
    // The camera's recording filed before a quit (a person confirms first); false while the quit waits.
    bool endCameraRecordingBeforeQuitting(QuitSource source);
    // Asks over the window (localisation keys); whether the person chose to quit.
    bool askToQuit(const QString &title, const QString &message, const QString &quit, const QString &cancel);
    // A quit while the helper records: the user at the program is asked, with the recording paused, whether
    // to save it and quit or to go on recording; any other quit saves it. True when the quit goes on.
    bool endRecordingBeforeQuitting(bool interactive);
    void showHelperWarning();
    void helperWarningConfirmation(int returnCode);
    void saveDatABeforeTermination();
    void saveData();
    void applicationWillTerminate();
    void setupAppForRestart();
    bool isTerminating() const { return mTerminated; }

    void displayUnableToLocateLibraryPackageError();
    // After an older library was copied in: the person is told of every row whose package did not come.
    void verifyMigratedDocuments(const QString &oldFolder);
    // A library package handed to the program: before the library loads it becomes the library; once
    // one is open, the person is asked to restart on it.
    void openLibraryPackage(const QString &path);
    // The capture and record commands of the desktop entry's actions, once the helper serves the link.
    void performPendingCommands();
    inline static const QString kCaptureArgument = QStringLiteral("--capture=");
    inline static const QString kRecordArgument = QStringLiteral("--record=");
    void displayLibraryLoadError(RKDatabaseBuilder::LoadResult result);
    // Tells the person that the library's database was found damaged and how it was replaced: what came
    // back, what could not, and where the damaged file is kept.
    void displayDamagedDatabaseNotice(RKDatabaseBuilder::LoadResult result, const QString &keptAt);

    // The browser extension's pictures: the local upload server on 127.0.0.1 (port 58540 unless the
    // setting "WebExtensionServerPort" says otherwise), started once the library is ready and stopped
    // before the program ends. Each upload that holds a readable PNG under a usable name becomes a
    // document as any capture does; what is refused is told and answered 4xx.
    void launchServer();
    void startServer();
    void stopServer();
    bool isServerListening() const { return httpServer && httpServer->isListening(); }
    // On the main thread, for one decoded upload: its answer.
    platform::HttpBodyReceiver::Answer saveImageToRavik(const QVariantMap &upload);
    void webExtensionRenameAlertDidClose();

    uint64_t appLaunchStage() const { return mAppLaunchStage.load(); }
    void setAppLaunchStage(uint64_t stage) { mAppLaunchStage.store(stage); }
    uint64_t launchType() const { return mLaunchType; }
    int32_t status() const;
    RKDatabaseBuilder *databaseBuilder() const { return mDatabaseBuilder.get(); }
    PolishedWindow *applicationWindow() const { return mAppWindow; }
    RKMainUIController *mainUIController() const { return mMainUIController.get(); }
    bool IsTimedCaptureInProgress() const;
    void handleEvent(int keyCode);

    // The helper link's questions and commands.
    bool isApplicationWindowVisible() const override;
    QWidget *mainWindowForSheets() const override { return mAppWindow; }
    bool isApplicationEnabled() const override;
    bool hasModalWindowOrSheet() const override;
    bool validateWebcaptureMenuItem(const QString &command) const override;
    void orderOutApplicationWindow() override;
    void showRavik() override;
    void updateFirstResponder() override;
    bool isApplicationActive() const override;
    void activateApplication() override;
    void hideApplication() override;
    void unhideApplication() override;
    void terminateApplication() override;
    bool isApplicationRunningInFullScreen() const override;
    bool isFirstRun() const override;
    void helperLinkDidDie() override;
    void reportCaptureFailure() override;
    void performCommand(const QString &operation, const QVariantList &arguments) override;
    void updateSelectionWithDocumentKey(const QString &documentKey, qint64 mediaType);
    void endRecordingSession() override;
    void updateRecordingUIForState(int state) override;

    // The main menu and the command groups behind it; other windows hand their openers to the
    // application commands (preferences, About, What's New, rating).
    RKMainMenu *mainMenu() const { return mMainMenu.get(); }
    RKCaptureCommands *captureCommands() const { return mCaptureCommands.get(); }
    RKApplicationCommands *applicationCommands() const { return mApplicationCommands.get(); }
    RKWindowFrame *windowFrame() const { return mWindowFrame.get(); }
    RKApplicationToolBarController *toolBarController() const { return mToolBarController.get(); }
    RKEulaController *eulaController() const { return mEulaController.get(); }
    RKAboutController *aboutController() const { return mAboutController.get(); }
    bool isPreferenceWindowVisible() const override;
    void hidePreferenceWindow() override;
    void unhidePreferenceWindow() override;
    void showShortcutPreference() override;

    // The one way to the preferences window: the tray's and the main menu's "Preferences…" come here.
    void showPreferenceWindow();
    RKPreferenceController *preferenceController();
    void updateShowRavikInMenuBar(int state) override;
    void restartWithLibrary(const QString &libraryPath) override;
    // The library the application starts on after this quit; empty when none is pending.
    QString pendingLibraryPath() const { return mPendingLibraryPath; }
    // Stores the pending library and starts the program again, once it waits for this one to end.
    void commitRelaunch();
    // How the program is started again (tests put their own in place).
    using Relauncher = std::function<bool()>;
    void setRelauncher(Relauncher relauncher) { mRelauncher = std::move(relauncher); }
    static bool startAgainAfterQuit();
    // Starts the program given once this one has ended (its lock let go), without waiting for it.
    static bool startProgramAfterQuit(const QString &program);
    // The menus' "Check for Updates…".
    void manualUpdate();
    // Quits and starts the updated program at the path given.
    void restartIntoUpdate(const QString &program);

private:
    void buildMenus();
    void buildUpdateHandler();
    void buildCommands();
    platform::UserDefaults &defaults() const;

    RKApplicationExt *mApplication;
    bool mCreated = false;
    std::unique_ptr<RKSingleInstance> mInstance;
    QPointer<PolishedWindow> mAppWindow;
    std::unique_ptr<RKMainUIController> mMainUIController;
    std::unique_ptr<RKShareCommands> mShareCommands;
    std::unique_ptr<RKMainMenu> mMainMenu;
    std::unique_ptr<RKCaptureCommands> mCaptureCommands;
    std::unique_ptr<RKApplicationCommands> mApplicationCommands;
    std::unique_ptr<RKWindowFrame> mWindowFrame;
    std::unique_ptr<RKApplicationToolBarController> mToolBarController;
    std::unique_ptr<RKEulaController> mEulaController;
    // Shows the one upload alert (none while one is up); a notification while the window is hidden.
    void showWebExtensionAlert(const QString &message, const QString &informative);
    struct WebUploadGate;
    std::unique_ptr<platform::LoopbackHttpServer> httpServer;
    // The server stops while another user's session has the screen and starts 3 s after this one is back.
    std::unique_ptr<platform::SessionWatcher> mSessionWatcher;
    std::shared_ptr<WebUploadGate> mWebUploadGate;
    QPointer<QDialog> webExtensionRenameAlert;
    bool mToldOfTakenPort = false;
    std::unique_ptr<RKAboutController> mAboutController;
    std::unique_ptr<RKPreferenceController> mPreferenceController;
    QString mPendingLibraryPath;
    QString mPendingUpdateProgram;
    Relauncher mRelauncher = &RKAppController::startAgainAfterQuit;
    QPointer<QMenuBar> mAppMenu;
    QPointer<QMenuBar> mInactiveAppMenu;
    std::shared_ptr<RKPackageController> mPackageController;
    std::shared_ptr<RKDatabaseBuilder> mDatabaseBuilder;
    std::once_flag mLoadOnce;
    std::thread mLoadThread;
    QStringList mTempImportArray;
    // A library package handed over while the library loaded: offered once it is ready.
    QString mPendingLibraryOpen;
    QStringList mPendingCommands;
    int mCommandWaits = 0;
    static constexpr int kCommandWaitLimit = 300;
    // The browser's progress sheet, which the loading thread reports to.
    RKBrowserProgress *mLoadProgress = nullptr;
    Importer mImporter;
    bool mDMGLaunch = false;
    bool mAttemptedToSave = false;
    bool mNeedsCustomization = false;
    bool mCaptureAfterTogglingFromFullScreen = false;
    bool mPreferenceWindowWasOpen = false;
    bool mTerminated = false;
    bool mQuitInProgress = false;
    QuitSource mQuitSource = QuitSource::User;
    std::atomic<bool> mLoadFinished{false};
    QPointer<QDialog> mHelperWarning;
    std::atomic<uint64_t> mAppLaunchStage{kStageCreated};
    uint64_t mLaunchType = 0;
    FreeSpaceSource mFreeSpaceSource;
    QString mApplicationFolder;
    QString mHomeFolder;
};
