// The main application's start: the single-instance test, the start checks, the post-launch set-up, the
// library loaded on a worker and the switch to the ready state.
#include "Application Controller/RKAppController.h"

#include "Application Controller/RKAboutController.h"
#include "Application Controller/RKApplicationCommands.h"
#include "Application Controller/RKApplicationExt.h"
#include "Application Controller/RKApplicationInfo.h"
#include "Application Controller/RKApplicationToolBarController.h"
#include "Application Controller/RKCaptureCommands.h"
#include "Application Controller/RKComponentValidator.h"
#include "Application Controller/RKEulaController.h"
#include "Application Controller/RKLaunchTriggerHandler.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKPrintCommands.h"
#include "Application Controller/RKShareCommands.h"
#include "Application Controller/RKSingleInstance.h"
#include "Application Controller/RKWhatsNewController.h"
#include "Application Controller/RKWindowFrame.h"
#include "Application Controller/RKWindowState.h"
#include "Application Controller/RKZoomPopUp.h"
#include "Application Controller/SoftwareUpdate/RKUpdateHandler.h"
#include "Application Controller/SoftwareUpdate/RKUpdateInstaller.h"
#include "BFAppPromote/BFAppPromoter.h"
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Capture/RKCaptureClipBoardHandler.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/RKAppServices.h"
#include "Global Declarations/RKAppStatus.h"
#include "Global Declarations/RKUtilities.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Library/Views/RKBrowserProgress.h"
#include "Library/Views/RKBrowserViewController.h"
#include "Library/Views/RKThumbnailViewController.h"
#include "NetworkInteraction/RKAccountsManager.h"
#include "NetworkInteraction/RKPublishController.h"
#include "NetworkInteraction/RKPublishRequestProcessor.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/System/DesktopHandlers.h"
#include "Preferences/RKLibraryLocation.h"
#include "Preferences/RKLoginItemClient.h"
#include "Preferences/RKPreferenceController.h"
#include "Preferences/RKPreferenceShareController.h"
#include "Preferences/RKUserPreferences.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/Editor/RKMainWindowNotifications.h"
#include "UI/Editor/RKMovieTrimHandler.h"
#include "UI/Editor/RKWindowPool.h"
#include "UI/PolishedWindow.h"
#include "UI/RKErrorHandler.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>

Q_LOGGING_CATEGORY(lcAppController, "ravik.app")

namespace {

// The promotion kit keeps its answers in this program's settings and opens addresses on this desktop.
void installPromotionHost(platform::UserDefaults &defaults)
{
    // The functions below hold the settings by reference, so the settings must live as long as the
    // installed host does.
    BFAppPromoteHost host;
    // A missing key is told apart from a stored zero: the first gives no value, the second gives
    // 0.
    host.integerForKey = [&defaults](const QString &key) -> std::optional<qint64> {
        const QVariant value = defaults.objectForKey(key);
        return value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
    };
    host.setInteger = [&defaults](qint64 value, const QString &key) {
        defaults.setObject(value, key);
        defaults.synchronize();
    };
    host.removeKey = [&defaults](const QString &key) {
        defaults.removeObjectForKey(key);
        defaults.synchronize();
    };
    // A mail address with no mail program set up would be handed to nothing and look sent.
    host.openUrl = [](const QUrl &address) {
        if (address.scheme() == QLatin1String("mailto") &&
            !platform::DesktopHandlers::hasHandlerForScheme(address.scheme()))
            return false;
        return QDesktopServices::openUrl(address);
    };
    host.localized = [](const QString &key) { return platform::localized(key); };
    BFAppPromoteHost::install(std::move(host));
}

// The package controller's questions during a migration: the old database comes through the builder, the
// old documents through the organizer, with their progress on the library's sheet.
class PackageMigration : public RKPackageControllerDelegate {
public:
    // The builder is held weakly, so this object does not keep it alive; a request that comes
    // after the builder is gone copies nothing. The progress pointer is not owned and is null when
    // there is no browser to show a sheet.
    PackageMigration(std::weak_ptr<RKDatabaseBuilder> builder, RKDatabaseBuilderDelegate *progress)
        : mBuilder(std::move(builder)), mProgress(progress)
    {
    }
    void copyDatabaseToPath(const QString &packagePath) override
    {
        if (auto builder = mBuilder.lock())
            builder->copyDatabaseToPath(packagePath);
    }
    void copyImagesFromPath(const QString &oldFolder, const QString &packagePath) override
    {
        // Noted before the copy starts, so that loadData checks the migrated documents however the
        // copy ends.
        mOldFolder = oldFolder;
        RKOrganizerHandler::sharedOrganizerHandler()->copyImagesFromPath(oldFolder, packagePath, mProgress);
    }
    // The folder whose documents were copied in this run; empty when nothing was migrated.
    const QString &oldFolder() const { return mOldFolder; }

private:
    std::weak_ptr<RKDatabaseBuilder> mBuilder;
    RKDatabaseBuilderDelegate *mProgress;
    QString mOldFolder;
};

} // namespace

void RKAppController::initialize(platform::UserDefaults &defaults)
{
    defaults.registerDefaults(RKUserPreferences::defaultPreferenceValues(defaults));
}

RKAppController::RKAppController(RKApplicationExt *application)
    : mApplication(application), mApplicationFolder(QCoreApplication::applicationDirPath()),
      mHomeFolder(UserHomeDirectory())
{
    // Read before handlePostLaunch calls updateLaunchType. The later steps use this copy, so the
    // whole start works with one and the same launch type.
    mLaunchType = RKAppStatus::appStatus()->launchType();
    mFreeSpaceSource = [](const QString &path) { return freeSpaceOnDisk(path); };
}

// The order matters. The server stops taking requests, then the load thread is joined, because it
// uses this object and the browser's progress sheet. Only after that are the observers removed and
// the controllers and the window released. The controllers go before the window they were given,
// and the two menu bars go last, since the window's own bar shows their actions.
RKAppController::~RKAppController()
{
    stopServer();
    if (mLoadThread.joinable())
        mLoadThread.join();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The link and the engine outlive this controller. Their pointers are cleared only where they
    // still lead here, so a successor that has already registered itself is left in place.
    if (RKCaptureAndRecordProcessHandler::captureRecordProcessHandler()->delegate() == this)
        RKCaptureAndRecordProcessHandler::captureRecordProcessHandler()->setMDelegate(nullptr);
    if (mMainUIController && RKEngine::sharedEngine()->getView() == mMainUIController->editorView())
        RKEngine::sharedEngine()->setView(nullptr);
    mPreferenceController.reset();
    mShareCommands.reset();
    mMainUIController.reset();
    delete mAppWindow;
    delete mAppMenu;
    delete mInactiveAppMenu;
}

platform::UserDefaults &RKAppController::defaults() const
{
    return platform::UserDefaults::standardUserDefaults();
}

int32_t RKAppController::status() const
{
    return RKAppStatus::appStatus()->getAppStatus();
}

// ---- The single-instance test

bool RKAppController::rk_areMultipleInstancesActive()
{
    // Made at the first question and kept in a member, because the same object later serves the
    // launches that hand over their files.
    if (!mInstance)
        mInstance = std::make_unique<RKSingleInstance>();
    return !mInstance->acquire();
}

// True means that this process is the one to go on. Otherwise the files are handed to the running
// instance and false tells the caller to end; the alert appears only when the handover fails.
bool RKAppController::prepareAppCreation(const QStringList &files)
{
    if (!rk_areMultipleInstancesActive()) {
        // Taken from the event loop: the later launch has its answer at once, whatever the files ask
        // of the person.
        mInstance->serve([this](const QStringList &handed) {
            QTimer::singleShot(0, this, [this, handed] { openFiles(handed); });
        });
        setAppLaunchStage(kStageCreated);
        mDMGLaunch = false;
        mTempImportArray.clear();
        mAttemptedToSave = false;
        mNeedsCustomization = false;
        mCaptureAfterTogglingFromFullScreen = false;
        mCreated = true;
        return true;
    }
    // The running instance takes the files (or just comes forward); this launch ends either way.
    if (RKSingleInstance::handOver(files, 5000))
        return false;
    RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("MULTIPLE_INSTANCE_ERROR_TITLE")),
        platform::localized(QStringLiteral("MULTIPLE_INSTANCE_ERROR_MSG")),
        platform::localized(QStringLiteral("OK")));
    return false;
}

// ---- The main window and its menus

void RKAppController::buildMenus()
{
    // Both menu bars get a quit item of their own from this function, so the two behave alike.
    const auto addQuitItem = [this](QMenu *menu) {
        QAction *quit = menu->addAction(QString());
        quit->setObjectName(QStringLiteral("terminate:"));
        quit->setShortcut(QKeySequence::Quit);
        RKMainMenu::setTitle(quit, QStringLiteral("Quit Ravik"));
        quit->setMenuRole(QAction::QuitRole);
        RKApplicationExt::markAsTerminateItem(quit);
        connect(quit, &QAction::triggered, this, [this, quit] {
            // Validated again when triggered, because the shortcut can fire without the menu
            // having been opened and its items refreshed. Without an application object quitting
            // is allowed.
            if (!mApplication || mApplication->validateMenuItem(quit, true))
                terminate(QuitSource::User);
        });
        return quit;
    };
    // Before the start-up checks are through only the quit item is offered.
    mInactiveAppMenu = new QMenuBar;
    QMenu *inactive = mInactiveAppMenu->addMenu(QStringLiteral("&Ravik"));
    addQuitItem(inactive);
    // The item's state is worked out anew each time the menu opens, as the answer can change
    // between two openings.
    connect(inactive, &QMenu::aboutToShow, this, [this, inactive] {
        for (QAction *action : inactive->actions())
            action->setEnabled(!mApplication || mApplication->validateMenuItem(action, true));
    });

    // Needs what buildCommands made: the application commands, the window frame and the capture
    // commands are used here, so that method has to run first.
    mMainMenu = std::make_unique<RKMainMenu>();
    mMainMenu->addValidator(
        [this](const QAction *item) { return !mApplication || mApplication->validateMenuItem(item, true); });
    addQuitItem(mMainMenu->menu(RKMainMenu::Menu::Ravik));
    mApplicationCommands->installIn(*mMainMenu);
    mMainUIController->installIn(*mMainMenu);
    mMainMenu->addItem(
        RKMainMenu::Menu::View, QStringLiteral("toggleFullScreen:"), QStringLiteral("Full Screen"),
        [this](QAction *) { mWindowFrame->toggleFullScreen(); },
        [this](const QAction *) { return RKWindowState::isKeyWindowWithoutSheet(mAppWindow); }, 0,
        QKeySequence(Qt::Key_F11));
    mCaptureCommands->installIn(*mMainMenu);
    RKShareCommands::Owner shareOwner;
    shareOwner.openPreferences = [this](bool sharing, const RKAccount *account) {
        showPreferenceWindow();
        if (sharing) {
            preferenceController()->switchToSharingView();
            // An account is selected only after the switch to the sharing view and only if its
            // pane exists. When sharing is false the account is ignored and the export view is
            // shown.
            if (account && preferenceController()->sharingPane())
                preferenceController()->sharingPane()->switchToAccount(account);
        } else
            preferenceController()->switchToExportView();
    };
    shareOwner.setPublishing = [this](bool publishing) {
        // The toolbar is looked up when publishing starts or ends and may be missing then; the
        // change of picture is skipped in that case.
        if (mToolBarController)
            mToolBarController->changeToolbarImage(1, publishing);
    };
    mShareCommands = std::make_unique<RKShareCommands>(mMainUIController.get(), mAppWindow, shareOwner);
    mShareCommands->installIn(*mMainMenu);
    mAppMenu = mMainMenu->menuBar();
    if (mApplication) {
        mApplication->setInactiveAppMenu(mInactiveAppMenu);
        mApplication->setAppMenu(mAppMenu);
    }
}

// Builds the command objects and connects them through small sets of functions, so that none of
// them has to know this controller. Several steps rest on earlier ones: the window hook needs the
// capture commands, the update handler needs the application commands, and the toolbar needs the
// editor and the zoom control of the main UI controller, which must exist before this is called.
void RKAppController::buildCommands()
{
    auto *link = RKCaptureAndRecordProcessHandler::captureRecordProcessHandler();
    mWindowFrame = std::make_unique<RKWindowFrame>(mAppWindow, defaults());
    RKCaptureCommands::Link commandLink;
    commandLink.isLinkValid = [link] { return link->isLinkValid(); };
    commandLink.captureWithId = [link](int id) { link->captureWithId(id); };
    commandLink.initiateRecordingForType = [this, link](int type) {
        link->initiateRecordingForType(type, this);
    };
    commandLink.setOptionkeyIsPressed = [link](bool pressed) { link->setOptionkeyIsPressed(pressed); };
    commandLink.stopRecording = [link] { link->stopRecording(); };
    commandLink.cancelRecording = [link] { link->cancelRecording(); };
    commandLink.pauseOrResumeRecordingTemp = [link](int state) { link->pauseOrResumeRecordingTemp(state); };
    // The state is asked for only over a valid link; without one a recording counts as not paused.
    commandLink.isRecordingPaused = [link] { return link->isLinkValid() && link->isRecordingPaused(); };
    RKCaptureCommands::Window commandWindow;
    commandWindow.isFullScreen = [this] { return mWindowFrame->isFullScreen(); };
    commandWindow.leaveFullScreen = [this] { mWindowFrame->exitFullScreen(); };
    commandWindow.window = [this] { return mAppWindow.data(); };
    mCaptureCommands = std::make_unique<RKCaptureCommands>(defaults(), commandLink, commandWindow);
    mCaptureCommands->setAudioDeviceTest([] { return checkIsKextInstalled(QStringLiteral("RavikDevice")); });
    RKWindowFrame::Hooks hooks;
    // The hook uses mCaptureCommands without a test, so it is set only now that this object
    // exists.
    hooks.didExitFullScreen = [this] { mCaptureCommands->windowDidExitFullScreen(); };
    mWindowFrame->setHooks(hooks);

    mApplicationCommands = std::make_unique<RKApplicationCommands>(mAppWindow);
    mApplicationCommands->setShowRavik([this] { showRavik(); });
    mAboutController = std::make_unique<RKAboutController>();
    mApplicationCommands->setAboutOpener([this] { mAboutController->showAboutWindow(); });
    // Each command makes a window of its own, released once it is dismissed.
    mApplicationCommands->setWhatsNewOpener([this] {
        auto *controller = new RKWhatsNewController(defaults(), mLaunchType);
        controller->showWhatsNewWithCompletionCallback([controller] { controller->deleteLater(); });
    });
    installPromotionHost(defaults());
    // Rating from the menu is always offered: it forgets earlier answers and opens the review page.
    mApplicationCommands->setRateAndReviewOpener([] {
        BFAppPromoter::resetPromotion();
        BFAppPromoter().didExecutePromoteOption(kBFPromoteOptionRate);
    });
    mApplicationCommands->setHideApplication([this] { hideApplication(); });
    mApplicationCommands->setPreferencePanelOpener([this] { showPreferenceWindow(); });
    // Must follow the creation of mApplicationCommands, on which it sets the update checker.
    buildUpdateHandler();

    RKApplicationToolBarController::Owner owner;
    owner.capture = [this](int id) { mCaptureCommands->capture(id); };
    owner.setRecordTolbarItemForMenu = [this](QMenu *menu) {
        mCaptureCommands->setRecordTolbarItemForMenu(menu);
    };
    owner.isRecording = [this] { return mMainUIController->isRecording(); };
    owner.isSheetUp = [this] {
        // A running modal window counts as a sheet too, so the toolbar sees one answer for both.
        return RKWindowState::modalWindowRuns() || RKWindowState::hasAttachedSheet(mAppWindow);
    };
    owner.windowLayout = [this] { return mMainUIController->currentWindowLayout(); };
    // The editor controller is fetched once and captured as a plain pointer. The browser functions
    // further down ask for the active browser on each call instead; when there is none, the view
    // counts as empty and as having no selection.
    RKEditorViewController *editor = mMainUIController->editorViewController();
    owner.zoomIn = [editor] { editor->zoomIn(); };
    owner.zoomOut = [editor] { editor->zoomOut(); };
    owner.zoomActual = [editor] { editor->zoomToActualSize(); };
    owner.isZoomInEnabled = [editor] { return editor->isZoomInEnabled(); };
    owner.isZoomOutEnabled = [editor] { return editor->isZoomOutEnabled(); };
    owner.print = [this] { mMainUIController->printCommands()->printDocument(); };
    owner.isBrowserviewEmpty = [this] {
        const RKBrowserViewController *browser = mMainUIController->activeBrowserController();
        return !browser || browser->isBrowserviewEmpty();
    };
    owner.hasLibrarySelection = [this] {
        const RKBrowserViewController *browser = mMainUIController->activeBrowserController();
        return browser && !browser->selectionIndexes().isEmpty();
    };
    owner.fillPublishMenu = [](QMenu *menu) {
        RKPublishController::sharedPublishController()->getQuickPublishMenu(menu);
    };
    mToolBarController =
        std::make_unique<RKApplicationToolBarController>(mAppWindow, owner, mMainUIController->zoomPopUp());
    mAppWindow->addToolBar(mToolBarController->toolbar());
}

// False as long as buildCommands has not made the window frame.
bool RKAppController::isApplicationRunningInFullScreen() const
{
    return mWindowFrame && mWindowFrame->isFullScreen();
}

// Like updateRecordingUIForState, this may be called before the capture commands exist and then
// does nothing.
void RKAppController::endRecordingSession()
{
    if (mCaptureCommands)
        mCaptureCommands->endRecordingSession();
}

void RKAppController::updateRecordingUIForState(int state)
{
    if (mCaptureCommands)
        mCaptureCommands->updateRecordingUIForState(state);
}

// Replaces what the window's menu bar shows with the top-level actions of another bar. The actions
// are shared, not moved or copied: they still belong to the menus of the defining bar, so that bar
// must stay alive while the window shows them. Without a window or a definition the present menu
// stays.
static void installMenu(PolishedWindow *window, QMenuBar *definition)
{
    if (!window || !definition)
        return;
    QMenuBar *bar = window->menuBar();
    bar->clear();
    for (QAction *action : definition->actions())
        bar->addAction(action);
}

// Creates the window and what hangs on it, in order of dependence: the window, the main UI
// controller inside it, the commands that use both, and the menus that install those commands. The
// engine then gets its view, and the link its delegate. Nothing is shown here; that waits for
// displayMainWindow.
void RKAppController::awakeFromNib()
{
    mAppWindow = new PolishedWindow;
    mAppWindow->setObjectName(QStringLiteral("ravikWindow"));
    mAppWindow->setWindowTitle(QStringLiteral("Ravik"));
    // Closing the window does not close it directly but goes the same way as the quit item,
    // through terminate.
    mAppWindow->setCloseRequestHandler([this] { terminate(QuitSource::User); });
    mMainUIController = std::make_unique<RKMainUIController>(mAppWindow);
    // The trim helper's quit is the application's; a finished trim brings the application forward.
    RKMovieTrimHandler::setTerminateAction([this] { terminate(QuitSource::Helper); });
    platform::NotificationCenter::defaultCenter().addObserver(
        kActivateRavikNotification, nullptr, [this](const platform::Notification &) { showRavik(); }, this);
    buildCommands();
    buildMenus();
    // The window starts with the bar that offers only quitting; handlePostLaunch puts the full
    // menu in its place once the checks are passed and the licence is accepted.
    installMenu(mAppWindow, mInactiveAppMenu);
    mPreferenceWindowWasOpen = false;
    RKEngine::sharedEngine()->setView(mMainUIController->editorView());
    // New captures go to the clipboards when the user asked for it.
    RKCaptureClipBoardHandler::installInEngine(*RKEngine::sharedEngine());
    RKCaptureAndRecordProcessHandler::captureRecordProcessHandler()->setMDelegate(this);

    if (mApplication) {
        mApplication->setAppWindow(mAppWindow);
        mApplication->setKeyRouting({[this] { return IsTimedCaptureInProgress(); },
                                     [this](int keyCode) { handleEvent(keyCode); },
                                     [] { RKApplicationInfo::copyInfo(); }});
    }
    // Every way out runs the same decision: the session's end asks nobody.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { terminate(QuitSource::Session); });
    // A quit that came by another road still saves and tells the helper.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // Does nothing when the quit sequence has already run, when a start was refused or
        // declined (both set mTerminated), or when the start had not yet reached the post-launch
        // stage.
        if (mTerminated || appLaunchStage() < kStagePostLaunch)
            return;
        // Set before saving, so that the steps below see a quit that asks nobody. mTerminated
        // comes last and marks the sequence as done.
        mQuitSource = QuitSource::Session;
        saveDatABeforeTermination();
        applicationWillTerminate();
        mTerminated = true;
    });
}

// ---- Start-up

bool RKAppController::startedFromDiskImage(const QString &applicationFolder)
{
    // Decided by the presence of a marker in the folder of the executable, not by looking at the
    // mounted file systems.
    return QFileInfo::exists(QDir(applicationFolder).filePath(kDiskImageMarker));
}

// The two places are judged differently. An unknown or zero amount in the home folder refuses the
// start. The library's disk refuses it only when its free space is known and below the minimum;
// exactly the minimum is enough. With no library path yet, or with a parent folder that does not
// exist, as on a disk that is not connected, the second test passes.
bool RKAppController::hasFreeSpaceToStart(const QString &homeFolder, const QString &libraryPath,
                                          const FreeSpaceSource &freeSpace)
{
    const std::optional<qint64> home = freeSpace(homeFolder);
    if (!home || *home == 0)
        return false;
    const QString parent = QFileInfo(libraryPath).absolutePath();
    if (libraryPath.isEmpty() || !QFileInfo(parent).isDir())
        return true;
    // Measured on the folder that holds the library, so the library itself need not exist yet.
    const std::optional<qint64> library = freeSpace(parent);
    return !library || *library >= kMinimumLibraryFreeSpace;
}

// Two gates stand before handlePostLaunch: the start checks and the licence. A licence accepted
// earlier goes straight on; otherwise the start continues from the handler, after this method may
// have returned.
void RKAppController::applicationDidFinishLaunching()
{
    setAppLaunchStage(kStageDidFinishLaunching);
    if (!prepareForLaunch()) {
        // No quit sequence: nothing was started that needs one.
        mTerminated = true;
        QCoreApplication::exit(0);
        return;
    }
    if (RKEulaController::didAgreeForEULA()) {
        handlePostLaunch();
        return;
    }
    // Held in a member so that it outlives this method while the question is open.
    mEulaController = std::make_unique<RKEulaController>();
    mEulaController->handleEULAWithCompletionHandler([this](bool agreed) {
        if (agreed) {
            handlePostLaunch();
            return;
        }
        // Declined: nothing was started that needs the quit sequence.
        mTerminated = true;
        QCoreApplication::exit(0);
    });
}

// A failed check does not end the method: the second one runs as well, so a person with both
// problems is told of both in one launch.
bool RKAppController::prepareForLaunch()
{
    auto *alerts = RKErrorHandler::sharedErrorHandler();
    const QString ok = platform::localized(QStringLiteral("OK"));
    bool passed = true;
    if (startedFromDiskImage(mApplicationFolder)) {
        mDMGLaunch = true;
        alerts->indicateErrorConditionWithTitle(platform::localized(QStringLiteral("LAUNCH_FROM_DMG_TITLE")),
                                                platform::localized(QStringLiteral("LAUNCH_FROM_DMG")), ok);
        passed = false;
    }
    if (!hasFreeSpaceToStart(mHomeFolder, defaults().stringForKey(kPackageLocationKey), mFreeSpaceSource)) {
        alerts->indicateErrorConditionWithTitle(
            platform::localized(QStringLiteral("Database diskfull error title")),
            platform::localized(QStringLiteral("Database diskfull error message")), ok);
        passed = false;
    }
    return passed;
}

// Runs once the checks and the licence are through. The stage is set first, because openFiles,
// openLibraryPackage and the aboutToQuit handler decide by it. The window comes up before the
// plug-ins load, so that their alerts have something to stand on, and the library comes last,
// since its loading goes on in another thread after this method has returned.
void RKAppController::handlePostLaunch()
{
    setAppLaunchStage(kStagePostLaunch);
    RKAppStatus::appStatus()->updateLaunchType();
    RKComponentValidator(defaults()).scanForHazardeousComponents();
    installMenu(mAppWindow, mAppMenu);
    displayMainUIElements();
    // The sharing plug-ins and the accounts, before anything can publish; a plug-in that does not load is
    // told once, over the window.
    RKPublishRequestProcessor::sharedRequestProcessor()->loadPluginsIfNotLoaded();
    RKAccountsManager::sharedAccountsManager()->readPublishAccounts();
    preferenceController();
    RKLoginItemClient::synchronizeHelperLaunchState(defaults(), mLaunchType == RKAppStatus::kFirstLaunch);
    loadLibrary();
}

// The first-launch view is off while the library loads; dataDidLoad turns it on once the library
// is known to hold no documents.
void RKAppController::displayMainUIElements()
{
    displayMainWindow();
    // The helper shows the status item once it is linked (it asks whether one is wanted).
    mMainUIController->editorViewController()->setFirstLaunch(false);
}

// Only the presence of the variable counts; its value is not looked at.
bool RKAppController::isLaunchedBySession()
{
    // Session managers name what they start from the autostart folders.
    return qEnvironmentVariableIsSet("DESKTOP_AUTOSTART_ID");
}

void RKAppController::displayMainWindow()
{
    // Without a screen a frame of 1280 by 800 stands in, so that the start-up frame can be
    // computed all the same.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1280, 800);
    mWindowFrame->applyStartUpFrame(screen);
    RKWindowPool::sharedWindowPool();
    // A start by the session leaves the window hidden, except when the relaunch mark is 1. The
    // mark is removed as it is used, so it brings the window up for one start and not for the next
    // session's.
    if (!isLaunchedBySession() || defaults().integerForKey(kAppRelaunched) == 1) {
        defaults().removeObjectForKey(kAppRelaunched);
        showRavik();
        updateFirstResponder();
    }
}

// The progress sheet is looked up here, on the calling thread, before the worker starts; the
// worker then reads the stored pointer and does not go through the UI controllers itself. Without
// a main UI controller or a browser, the load runs without a progress sheet.
void RKAppController::loadLibrary()
{
    setAppLaunchStage(kStageLoadingLibrary);
    if (RKBrowserViewController *browser =
            mMainUIController ? mMainUIController->browserViewController() : nullptr)
        mLoadProgress = browser->progress();
    mLoadThread = std::thread([this] { loadData(); });
}

// The body of the load thread. It prepares the package, lets an older library be migrated, opens
// the database and hands the result to dataDidLoad on the main thread. Whatever touches windows is
// posted there as well.
void RKAppController::loadData()
{
    bool first = false;
    // The first call claims the load; a later one finds first still false and returns without
    // touching the builder.
    std::call_once(mLoadOnce, [&first] { first = true; });
    if (!first)
        return;
    mDatabaseBuilder = std::make_shared<RKDatabaseBuilder>();
    // The browser's progress sheet shows a rebuild and the copy of an older library's documents. The
    // browser outlives this thread: the controller joins it before the window goes.
    RKBrowserProgress *progress = mLoadProgress;
    // The browser owns the sheet, so the shared pointer gets a deleter that does nothing; an
    // ordinary one would delete the sheet together with the builder.
    if (progress)
        mDatabaseBuilder->setDelegate(
            std::shared_ptr<RKDatabaseBuilderDelegate>(progress, [](RKDatabaseBuilderDelegate *) {}));
    // Also kept in this local variable, because its old folder is asked for after the load, when
    // it tells whether anything was migrated.
    const auto migration = std::make_shared<PackageMigration>(mDatabaseBuilder, progress);
    mPackageController = std::make_shared<RKPackageController>(migration);
    // Registered before doInitialSettings runs, so a package that is found missing during that
    // call is already reported.
    platform::NotificationCenter::defaultCenter().addObserver(
        kUnableToLocateLibraryPackageNotification, nullptr,
        [this](const platform::Notification &) {
            platform::onMainThread([this] { displayUnableToLocateLibraryPackageError(); });
        },
        this);
    // The library path is read from the settings only after this call, so a location it stores is
    // the one that is loaded.
    mPackageController->doInitialSettings(unsigned(mLaunchType));
    const QString path = defaults().stringForKey(kPackageLocationKey);
    const RKDatabaseBuilder::LoadResult result = mDatabaseBuilder->loadLibraryAtPath(path);
    qCInfo(lcAppController) << "library" << path << "loaded:" << int(result);
    if (!migration->oldFolder().isEmpty())
        verifyMigratedDocuments(migration->oldFolder());
    // Set before the result is posted, so it already holds when dataDidLoad runs.
    mLoadFinished = true;
    platform::onMainThread([this, result] { dataDidLoad(result); });
}

// The second half of the start, on the main thread. A result other than Failed or NewerVersion
// counts as usable, including a database restored from its backup. An unusable library still
// brings the ready stage and its alert, but the method then returns before the helper, the server
// and the launch-time tasks are started.
void RKAppController::dataDidLoad(RKDatabaseBuilder::LoadResult result)
{
    setAppLaunchStage(kStageReady);
    const bool usable = result != RKDatabaseBuilder::LoadResult::Failed &&
                        result != RKDatabaseBuilder::LoadResult::NewerVersion;
    if (!usable)
        displayLibraryLoadError(result);
    else if (const QString keptAt = RKDatabaseBuilder::damagedDatabaseKeptAt(); !keptAt.isEmpty())
        // After the rest of the start, as the alert waits for its button.
        QTimer::singleShot(0, this, [this, result, keptAt] { displayDamagedDatabaseNotice(result, keptAt); });
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    organizer->setAlertPresenter([this](const QString &title, const QString &message, const QString &button) {
        RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(title, message, button, {}, {},
                                                                              mAppWindow);
    });
    // The waiting path is taken out in either case but opened only when the load was usable.
    if (const QString library = std::exchange(mPendingLibraryOpen, QString()); !library.isEmpty() && usable)
        openLibraryPackage(library);
    if (!mTempImportArray.isEmpty()) {
        // The list is emptied before openFiles gets the copy. As the stage is ready by now, the
        // files go on to the import and are not queued again.
        const QStringList files = mTempImportArray;
        mTempImportArray.clear();
        openFiles(files);
    }
    organizer->loadSortCriteriaInfo();
    platform::NotificationCenter::defaultCenter().post(RKCollectionsDidLoadNotification);
    // The first-launch view needs a first launch and a library with nothing in its default
    // collection and nothing in its trash; an existing library found by a first launch does not
    // get it.
    if (mLaunchType == RKAppStatus::kFirstLaunch && usable &&
        organizer->numberOfDocumentsFromCollectionForKey(organizer->defaultCollectionKey()) == 0 &&
        organizer->numberOfDocumentsFromCollectionForKey(organizer->trashCollectionKey()) == 0)
        mMainUIController->editorViewController()->setFirstLaunch(true);
    if (mLaunchType == RKAppStatus::kUpgradeLaunch || mLaunchType == RKAppStatus::kFirstLaunch) {
        // The day from which later launches count the week until the rating prompt; an upgrade
        // starts the count again.
        defaults().setObject(QDateTime::currentDateTime(), kFirstLaunchedOn);
        defaults().synchronize();
    }
    // Captures the helper holds stay with it while there is no library to take them.
    if (!usable || mQuitInProgress || mTerminated)
        return;
    auto *link = RKCaptureAndRecordProcessHandler::captureRecordProcessHandler();
    // The delegate is set before the process is launched, so that its first messages find a
    // receiver.
    link->setMDelegate(this);
    link->launchProcess();
    launchServer();
    // The launch-time tasks come last.
    RKLaunchTriggerHandler::registerStandardClients();
    RKLaunchTriggerHandler::didLaunchApp();
    // Commands that came with the launch were kept until now; if the helper is not linked yet, the
    // call repeats itself.
    performPendingCommands();
}

// Takes the arguments of this launch and those handed over by later ones. Commands are separated
// from files first: from "--capture=6" and "a.png" the first goes to the pending commands and the
// second to the import. A list without files to open merely brings the window forward. What
// happens to files depends on the stage: before the library is ready they are kept, afterwards
// they are imported.
void RKAppController::openFiles(const QStringList &arguments)
{
    // The desktop entry's actions ("--capture=6", "--record=8") come as arguments beside the files.
    QStringList files;
    for (const QString &argument : arguments) {
        if (argument.startsWith(kCaptureArgument) || argument.startsWith(kRecordArgument))
            mPendingCommands.append(argument);
        else
            files.append(argument);
    }
    // A list of commands alone does not bring the window forward; the commands run now or wait
    // inside performPendingCommands.
    if (files.isEmpty() && !mPendingCommands.isEmpty()) {
        performPendingCommands();
        return;
    }
    // A library package is opened as the library, never imported; the other paths of the list are not
    // looked at.
    if (!files.isEmpty() && QFileInfo(files.first()).suffix() == RKLibraryLocation::kLibraryExtension) {
        openLibraryPackage(QFileInfo(files.first()).absoluteFilePath());
        return;
    }
    // A later launch, or the files it hands over, bring the window forward once it is up.
    if ((files.isEmpty() || appLaunchStage() >= kStageReady) && appLaunchStage() >= kStagePostLaunch)
        showRavik();
    // May be empty although files were given, when they all lie inside the library; the window has
    // come forward by then, and nothing is imported.
    const QStringList wanted = importableFiles(files, defaults().stringForKey(kPackageLocationKey));
    if (wanted.isEmpty())
        return;
    if (appLaunchStage() < kStageReady) {
        // Every list handed over while the library loads is kept, each file once.
        for (const QString &file : wanted)
            if (!mTempImportArray.contains(file))
                mTempImportArray.append(file);
        return;
    }
    // An importer that has been set takes the whole list, in place of the browser and the
    // organizer.
    if (mImporter) {
        mImporter(wanted);
        return;
    }
    // As a drop on the grid: the batch shows its progress sheet (or refuses a nearly full disk and says
    // so). The grid takes nothing while a sheet or another modal window is up; then the library imports
    // the files without a sheet.
    if (RKBrowserViewController *browser =
            mMainUIController ? mMainUIController->browserViewController() : nullptr;
        browser && !browser->progress()->isSheetVisible() && !QApplication::activeModalWidget()) {
        browser->setData(wanted);
        return;
    }
    // The library imports them on its worker, as a drop on the browser would.
    QVariantList entries;
    for (const QString &file : wanted)
        entries.append(file);
    RKOrganizerHandler::sharedOrganizerHandler()->importDocumentsAtPath(entries,
                                                                        RKOrganizerHandler::kImportBatch);
}

// Drops files that lie in the library, and repeats of the same written path. With the library at
// /home/u/L, the file /home/u/L/Images/x is dropped, while /home/u/L2/x stays, because the
// comparison includes the slash after the folder's name. When the library does not exist its
// canonical path is empty and no file is dropped for its place.
QStringList RKAppController::importableFiles(const QStringList &files, const QString &libraryPath)
{
    const QString library = QFileInfo(libraryPath).canonicalFilePath();
    QStringList kept;
    for (const QString &file : files) {
        const QFileInfo info(file);
        // Links are resolved so that a file reached through one is still recognised as the
        // library's. A file that does not exist has no canonical path; its absolute path is
        // compared instead.
        const QString path =
            info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
        // The library's own documents (its packages lie in its Images and Videos folders) are there already.
        if (!library.isEmpty() && (path == library || path.startsWith(library + u'/')))
            continue;
        if (!kept.contains(file))
            kept.append(file);
    }
    return kept;
}

// Called at the end of the start, by openFiles and by its own timer. Before the ready stage it
// simply returns and leaves the list alone, since dataDidLoad calls it again.
void RKAppController::performPendingCommands()
{
    // A capture needs the library and the helper; until both are there the commands wait.
    auto *link = RKCaptureAndRecordProcessHandler::captureRecordProcessHandler();
    if (mPendingCommands.isEmpty() || appLaunchStage() < kStageReady || !mCaptureCommands)
        return;
    if (!link->isLinkValid()) {
        // While the link is not valid the method tries again every 200 ms and counts its attempts.
        // Past the limit the commands are dropped with a warning, so they do not take effect
        // unexpectedly much later.
        if (++mCommandWaits > kCommandWaitLimit) {
            qCWarning(lcAppController) << "no helper for" << mPendingCommands;
            mPendingCommands.clear();
            return;
        }
        QTimer::singleShot(200, this, [this] { performPendingCommands(); });
        return;
    }
    mCommandWaits = 0;
    // The list is exchanged for an empty one before the loop, so a command that arrives while
    // these run is added to a fresh list and does not disturb the iteration.
    for (const QString &command : std::exchange(mPendingCommands, {})) {
        bool valid = false;
        // Takes what follows the first equals sign: "--capture=6" gives 6 and "--record=8" gives
        // 8. Where that is not a whole number, the command is skipped and the next one is tried.
        const int value = command.section(u'=', 1).toInt(&valid);
        if (!valid)
            continue;
        if (command.startsWith(kCaptureArgument))
            mCaptureCommands->capture(value);
        else
            mCaptureCommands->recordScreenOfType(value);
    }
}

// What opening means depends on how far the start has come. Up to the post-launch stage it is
// enough to store the path, as the load that follows reads it. While the library loads the path
// waits for dataDidLoad, and a later one replaces it. Once ready, a different library goes through
// the preferences' change of location.
void RKAppController::openLibraryPackage(const QString &path)
{
    // A package is a folder; a missing path or a plain file ends here with an alert.
    if (!QFileInfo(path).isDir()) {
        RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
            platform::localized(QStringLiteral("LIBRARY_OPEN_ERROR_TITLE")),
            platform::localized(QStringLiteral("LIBRARY_OPEN_ERROR_MSG")).arg(QDir::toNativeSeparators(path)),
            platform::localized(QStringLiteral("OK")), {}, {}, mAppWindow);
        return;
    }
    if (appLaunchStage() <= kStagePostLaunch) {
        RKPackageController(nullptr, defaults(), mHomeFolder).setPackagePath(path);
        return;
    }
    if (appLaunchStage() < kStageReady) {
        mPendingLibraryOpen = path;
        return;
    }
    showRavik();
    // The library in use stays until a restart; the same one is simply shown.
    const QString current = QFileInfo(defaults().stringForKey(kPackageLocationKey)).canonicalFilePath();
    // Canonical paths are compared, so the library in use is recognised through a link or another
    // spelling of its path.
    if (current != QFileInfo(path).canonicalFilePath())
        preferenceController()->changePackageLocation(path, false, true);
}

// Runs on the load thread after a migration. The log entry is written there, while the alert is
// posted to the main thread with its own copies of the names and the folder, as this call has
// returned by the time it appears.
void RKAppController::verifyMigratedDocuments(const QString &oldFolder)
{
    const QStringList missing = RKOrganizerHandler::sharedOrganizerHandler()->documentNamesWithoutPackage();
    if (missing.isEmpty())
        return;
    qCWarning(lcAppController) << missing.size()
                               << "documents of the older library have no package:" << missing;
    platform::onMainThread([this, missing, oldFolder] {
        RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
            platform::localized(QStringLiteral("LIBRARY_MIGRATION_MISSING_TITLE")),
            platform::localized(QStringLiteral("LIBRARY_MIGRATION_MISSING_MSG"))
                .arg(missing.join(QStringLiteral(", ")), QDir::toNativeSeparators(oldFolder)),
            platform::localized(QStringLiteral("OK")), {}, {}, mAppWindow);
    });
}

// Called on the main thread: the observer set in loadData moves the notification over from the
// thread that posted it.
void RKAppController::displayUnableToLocateLibraryPackageError()
{
    RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("Ravik_Package_Error_Title")),
        platform::localized(QStringLiteral("Ravik_Package_Error_Msg")),
        platform::localized(QStringLiteral("OK")), {}, {}, mAppWindow);
}

// Tells what became of a damaged database. A restored one gets a text with the place where the
// damaged file is kept; any other result is described as rebuilt, with the number of documents as
// well. If that count is not available the text says 0.
void RKAppController::displayDamagedDatabaseNotice(RKDatabaseBuilder::LoadResult result,
                                                   const QString &keptAt)
{
    QString message;
    if (result == RKDatabaseBuilder::LoadResult::RestoredFromBackup) {
        message = platform::localized(QStringLiteral("Database restored message")).arg(keptAt);
    } else {
        const std::optional<qint64> rows = RKDatabaseInterface::sharedDatabaseInterface()->documentRowCount();
        message = platform::localized(QStringLiteral("Database rebuilt message"))
                      .arg(QString::number(rows.value_or(0)), keptAt);
    }
    qCWarning(lcAppController).noquote() << "the library database was damaged:" << message;
    RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("Database damaged title")), message,
        platform::localized(QStringLiteral("OK")), {}, {}, mAppWindow);
    // Forgotten after the alert has been given, so that the same damage is not announced again at
    // the next load.
    RKDatabaseBuilder::forgetDamagedDatabase();
}

// Used for the two unusable results, Failed and NewerVersion, with the same text for both; the log
// entry carries the number that tells them apart.
void RKAppController::displayLibraryLoadError(RKDatabaseBuilder::LoadResult result)
{
    qCWarning(lcAppController) << "the library could not be opened:" << int(result);
    const QString location = defaults().stringForKey(kPackageLocationKey);
    RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("Database open error title")),
        platform::localized(QStringLiteral("Database open error message")).arg(location),
        platform::localized(QStringLiteral("OK")), {}, {}, mAppWindow);
}

// Makes the update handler and registers it as a service. The two menu functions look it up by its
// key on each use instead of capturing it; when no handler is registered, the command does nothing
// and its menu item is disabled.
void RKAppController::buildUpdateHandler()
{
    // What an update replaced stays until the new version has started: this one.
    RKUpdateInstaller::removeReplacedTree(defaults());
    RKUpdateHandler::Environment environment = RKUpdateHandler::standardEnvironment();
    // The standard surroundings are adjusted before they are moved into the handler: this
    // program's settings, its window for the sheets, and a restart that goes through the quit
    // sequence here.
    environment.defaults = &defaults();
    environment.mainWindow = [this] { return static_cast<QWidget *>(mAppWindow.data()); };
    environment.restart = [this](const QString &program) { restartIntoUpdate(program); };
    auto handler = std::make_shared<RKUpdateHandler>(std::move(environment));
    RKAppServices::appServices()->registerServiceObject(handler, kAppUpdateServiceKey);
    mApplicationCommands->setUpdateChecker(
        [this] { manualUpdate(); },
        [] {
            auto handler = RKAppServices::appServices()->serviceForKey<RKUpdateHandler>(kAppUpdateServiceKey);
            return handler && handler->validateMenuItem();
        });
}

void RKAppController::manualUpdate()
{
    if (auto handler = RKAppServices::appServices()->serviceForKey<RKUpdateHandler>(kAppUpdateServiceKey))
        handler->manualUpdate();
}

void RKAppController::restartIntoUpdate(const QString &program)
{
    // The person asked for it with Install: no question of quitting comes between. When the quit is held
    // back all the same (a camera recording), the new version starts after the next quit.
    mPendingUpdateProgram = program;
    terminate(QuitSource::Helper);
}
