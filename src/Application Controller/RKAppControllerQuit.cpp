// The main application's end: the one decision whether a quit may go ahead, whatever asked for it, the
// saving before the process ends and the last steps, which tell the helper.
#include "Application Controller/RKAppController.h"
#include "Application Controller/RKWindowFrame.h"

#include "Application Controller/RKApplicationExt.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/SoftwareUpdate/RKUpdateHandler.h"
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Document/GeometryStrings.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/FileManagerServices.h"
#include "Global Declarations/RKAppServices.h"
#include "Global Declarations/RKAppStatus.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Library/Views/RKInfoController.h"
#include "NetworkInteraction/RKPublishController.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"
#include "UI/RKErrorHandler.h"
#include "UI/RKErrorPresenter.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcAppController)

void RKAppController::terminate(QuitSource source)
{
    if (mTerminated || mQuitInProgress)
        return;
    mQuitInProgress = true;
    mQuitSource = source;
    const TerminateReply reply = applicationShouldTerminate(source);
    mQuitInProgress = false;
    if (reply != kTerminateNow)
        return;
    // An update that waited for the quit goes in place now that nothing holds the quit back.
    if (auto update = RKAppServices::appServices()->serviceForKey<RKUpdateHandler>(kAppUpdateServiceKey);
        update && update->isAppUpdateDownloadedButYetToBeReplaced())
        update->replaceTheApp();
    commitRelaunch();
    applicationWillTerminate();
    mTerminated = true;
    QCoreApplication::exit(0);
}

RKAppController::TerminateReply RKAppController::applicationShouldTerminate(QuitSource source)
{
    // Only a user at the program is asked; any other quit goes ahead with what keeps everything.
    const bool interactive = source == QuitSource::User;
    // A publish running: the person decides; any other quit stops the upload cleanly first.
    if (auto *publisher = RKPublishController::sharedPublishController(); publisher->isPublishing()) {
        if (interactive) {
            publisher->putConfirmationSheetBeforeQuitting(
                [this] { QTimer::singleShot(0, this, [this] { terminate(QuitSource::User); }); });
            return kTerminateCancel;
        }
        publisher->cancelPublishBeforeQuitting();
    }
    if (RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingStatus) {
        if (!endRecordingBeforeQuitting(interactive))
            return kTerminateCancel;
        saveDatABeforeTermination();
        return kTerminateNow;
    }
    if (mMainUIController && mMainUIController->isRecording() && !endCameraRecordingBeforeQuitting(source))
        return kTerminateCancel;
    // Quit from the helper's own menu ends the helper anyway: there is nothing to warn of.
    const bool helperEnds = RKCaptureAndRecordProcessHandler::captureRecordProcessHandler()
                                ->isTerminateActionIntiatedfromHelper();
    if (interactive && !helperEnds && !defaults().boolForKey(kRunHelperAfterRavikQuit) &&
        !defaults().objectForKey(kHelperWarningMessageShown).isValid() && mAppWindow &&
        mAppWindow->isVisible()) {
        showHelperWarning();
        return kTerminateCancel;
    }
    saveDatABeforeTermination();
    return kTerminateNow;
}

bool RKAppController::askToQuit(const QString &title, const QString &message, const QString &quit,
                                const QString &cancel)
{
    RKQuestion question;
    question.icon = RKQuestion::Icon::Question;
    question.title = platform::localized(title);
    question.message = platform::localized(message);
    question.buttons = {{platform::localized(quit), RKQuestion::Role::Accept},
                        {platform::localized(cancel), RKQuestion::Role::Reject}};
    question.escapeButton = 1;
    question.window = mAppWindow && mAppWindow->isVisible() ? mAppWindow : nullptr;
    return RKErrorPresenter::sharedPresenter()->askNow(question).button == 0;
}

bool RKAppController::endCameraRecordingBeforeQuitting(QuitSource source)
{
    // A person is asked; any other quit files the movie first. Either way the quit waits for the movie to
    // be a library document and then goes on by itself.
    if (source == QuitSource::User) {
        if (!askToQuit(QStringLiteral("RecordingInProgress message title"),
                       QStringLiteral("Record in progress message body"), QStringLiteral("Quit"),
                       QStringLiteral("Cancel")))
            return false;
    }
    RKWebcamController *camera = mMainUIController->webcamController();
    if (!camera || !camera->isRecording())
        return true;
    QPointer<RKAppController> self(this);
    camera->finalizeRecordingWithCompletionHandler([self, source](bool) {
        QTimer::singleShot(0, self, [self, source] {
            if (self)
                self->terminate(source);
        });
    });
    return false;
}

bool RKAppController::endRecordingBeforeQuitting(bool interactive)
{
    auto *recordings = RKCaptureAndRecordProcessHandler::captureRecordProcessHandler();
    if (interactive) {
        // The helper toggles: a recording the user had paused stays paused, and is not resumed after.
        const bool wasPaused = recordings->isRecordingPaused();
        if (!wasPaused) {
            recordings->pauseOrResumeRecordingTemp(2);
            QThread::msleep(100);
        }
        if (!askToQuit(QStringLiteral("RecordingInProgressQuitTitle"),
                       QStringLiteral("RecordingInProgressQuitMsg"),
                       QStringLiteral("RecordingInProgressQuitQuitTitle"),
                       QStringLiteral("RecordingInProgressQuitCancelTitle"))) {
            // On as it was, as if nothing had been asked.
            if (!wasPaused)
                QTimer::singleShot(500, this, [recordings] { recordings->pauseOrResumeRecordingTemp(1); });
            return false;
        }
    }
    // The helper stops and saves; the movie becomes a document of the library before it closes.
    recordings->stopAfterInitiatingTermination();
    RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kRecordingInterfaceStatus);
    return true;
}

void RKAppController::showHelperWarning()
{
    if (mHelperWarning)
        return;
    RKQuestion question;
    question.icon = RKQuestion::Icon::Question;
    question.title = platform::localized(QStringLiteral("HelperWarningTitle"));
    question.message = platform::localized(QStringLiteral("HelperWarningMessage"));
    question.buttons = {{platform::localized(QStringLiteral("Quit")), RKQuestion::Role::Accept},
                        {platform::localized(QStringLiteral("KeepHelperOk")), RKQuestion::Role::Reject}};
    question.escapeButton = 1;
    question.window = mAppWindow;
    mHelperWarning = RKErrorPresenter::sharedPresenter()->ask(question, [this](const RKAnswer &answer) {
        helperWarningConfirmation(answer.button == 0 ? RKErrorHandler::kDefaultReturn
                                                     : RKErrorHandler::kAlternateReturn);
    });
}

void RKAppController::helperWarningConfirmation(int returnCode)
{
    if (mHelperWarning)
        mHelperWarning->hide();
    defaults().setObject(true, kHelperWarningMessageShown);
    if (returnCode != RKErrorHandler::kDefaultReturn)
        defaults().setObject(true, kRunHelperAfterRavikQuit);
    defaults().synchronize();
    // Asked again, now without the warning in the way.
    QTimer::singleShot(0, this, [this] { terminate(QuitSource::User); });
}

void RKAppController::saveDatABeforeTermination()
{
    // A library still loading is let finish: its documents and counters are saved with the rest. The
    // loader may need the main thread meanwhile, so events go on being served.
    if (mLoadThread.joinable()) {
        while (!mLoadFinished)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        mLoadThread.join();
    }
    if (mMainUIController) {
        mMainUIController->editorViewController()->finishEditing();
        mMainUIController->stopTitleEditing();
        // The info panel's pending edits go into the library while it is still open.
        mMainUIController->infoController()->saveInfo();
    }
    RKEngine::sharedEngine()->finishEditing();
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    // Files being imported (handed over by a second launch, dropped, pasted) already have their package
    // written: let their rows go in before the library closes, or the packages would be strays. The files
    // of the batch not started yet are left where they are, so that the quit does not wait for them all.
    organizer->stopImportAction();
    organizer->waitForImports();
    saveData();
    if (!organizer->isSessionClosed())
        organizer->saveData();
    if (mDatabaseBuilder)
        mDatabaseBuilder->createDatabaseBackupAtPath(defaults().stringForKey(kPackageLocationKey));
    if (mMainUIController)
        mMainUIController->saveToUserDefaults();
}

void RKAppController::saveData()
{
    // In full screen the frame from before it stays remembered.
    if (mWindowFrame)
        mWindowFrame->saveFrame();
    const QString location = defaults().stringForKey(kPackageLocationKey);
    if (!FileManagerServices::isAuthenticLibraryPath(location) &&
        RKOrganizerHandler::sharedOrganizerHandler()->documentCount() > 0 && !mAttemptedToSave) {
        mAttemptedToSave = true;
        qCWarning(lcAppController) << "the library location cannot hold the library:" << location;
        // Nobody can answer a sheet while a signal or the session ends the program.
        if (mQuitSource == QuitSource::User)
            RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
                platform::localized(QStringLiteral("SAVE_NOT_SUCCESSFULL_TITLE")),
                platform::localized(QStringLiteral("SAVE_NOT_SUCCESSFULL_MSG")),
                platform::localized(QStringLiteral("OK")), {}, {}, mAppWindow);
    }
}

void RKAppController::applicationWillTerminate()
{
    defaults().synchronize();
    const bool keepHelper = defaults().boolForKey(kRunHelperAfterRavikQuit);
    // Whatever road the quit came by, no upload outlives the program, and no picture comes in any more.
    RKPublishController::sharedPublishController()->cancelPublishBeforeQuitting();
    stopServer();
    if (mMainUIController)
        mMainUIController->applicationWillTerminate();
    platform::NotificationCenter::defaultCenter().post(RKApplicationWillTerminateNotification, mApplication);
    if (appLaunchStage() >= kStageReady)
        RKCaptureAndRecordProcessHandler::captureRecordProcessHandler()->terminateProcess(!keepHelper, {});
}

void RKAppController::setupAppForRestart()
{
    if (mMainUIController)
        mMainUIController->cancelRunningSession();
}
