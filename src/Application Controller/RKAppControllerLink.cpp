// What the helper link asks of the application: its window, its state and the commands the helper's
// menus forward.
#include "Application Controller/RKAppController.h"

#include "Application Controller/RKAboutController.h"
#include "Application Controller/RKApplicationExt.h"
#include "Application Controller/RKCaptureCommands.h"
#include "Application Controller/RKMainUIController.h"
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Capture/RKCaptureProtocols.h"
#include "Document/RKDocument.h"
#include "Engine/RKEngine.h"
#include "Global Declarations/RKAppStatus.h"
#include "Library/RKOrganizerHandler.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/WindowServer/InputFocus.h"
#include "Preferences/RKPreferenceController.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/PolishedWindow.h"
#include "UI/RKErrorHandler.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcAppController)

namespace O = RKCaptureProcessOwner;

bool RKAppController::IsTimedCaptureInProgress() const
{
    return RKCaptureAndRecordProcessHandler::captureRecordProcessHandler()->isInTimedCaptureMode();
}

void RKAppController::handleEvent(int keyCode)
{
    RKCaptureAndRecordProcessHandler::captureRecordProcessHandler()->handleEvent(keyCode);
}

bool RKAppController::isApplicationWindowVisible() const
{
    return mAppWindow && mAppWindow->isVisible() && !mAppWindow->isMinimized();
}

void RKAppController::orderOutApplicationWindow()
{
    if (mAppWindow)
        mAppWindow->hide();
}

void RKAppController::showRavik()
{
    if (!mAppWindow)
        return;
    if (mAppWindow->isMinimized())
        mAppWindow->showNormal();
    else
        mAppWindow->show();
    mAppWindow->raise();
    mAppWindow->activateWindow();
}

void RKAppController::updateFirstResponder()
{
    if (mMainUIController && mMainUIController->editorView())
        mMainUIController->editorView()->setFocus(Qt::OtherFocusReason);
}

bool RKAppController::isApplicationActive() const
{
    // Asked of the X server: a capture asked for right after a click into another program must find us
    // inactive, before the toolkit has noticed.
    return platform::inputFocusIsInThisProgram();
}

void RKAppController::activateApplication()
{
    // A window of the program's that has the keys already (a dialog the person is answering, the
    // update's progress) keeps them: the main window does not come over it.
    if (QApplication::activeWindow())
        return;
    if (isApplicationWindowVisible()) {
        mAppWindow->raise();
        mAppWindow->activateWindow();
    }
}

void RKAppController::hideApplication()
{
    orderOutApplicationWindow();
}

void RKAppController::unhideApplication()
{
    showRavik();
}

void RKAppController::terminateApplication()
{
    terminate(QuitSource::Helper);
}

bool RKAppController::isFirstRun() const
{
    return mLaunchType == RKAppStatus::kFirstLaunch;
}

bool RKAppController::isApplicationEnabled() const
{
    return !mApplication || mApplication->enabled();
}

bool RKAppController::validateWebcaptureMenuItem(const QString &command) const
{
    return mMainUIController && mMainUIController->validateWebcaptureMenuItem(command);
}

bool RKAppController::hasModalWindowOrSheet() const
{
    // A sheet is a window-modal dialog here, which Qt counts among the modal widgets too.
    return QApplication::activeModalWidget() != nullptr;
}

void RKAppController::helperLinkDidDie()
{
    // The helper switches this application off around an alert of its own; gone, it cannot switch it on.
    if (mApplication)
        mApplication->setEnabled(true);
}

void RKAppController::reportCaptureFailure()
{
    RKErrorHandler::sharedErrorHandler()->indicateErrorConditionWithTitle(
        platform::localized(QStringLiteral("Error")),
        platform::localized(QStringLiteral("Failed_to_Capture")), platform::localized(QStringLiteral("OK")));
}

void RKAppController::updateSelectionWithDocumentKey(const QString &documentKey, qint64 mediaType)
{
    const std::shared_ptr<RKDocument> document =
        RKOrganizerHandler::sharedOrganizerHandler()->documentForKey(documentKey);
    if (!document) {
        qCWarning(lcAppController) << "the helper named a document the library does not have:" << documentKey;
        return;
    }
    RKEngine::sharedEngine()->setActiveDocument(document);
    platform::NotificationCenter::defaultCenter().post(WindowLayoutChanged, nullptr,
                                                       {{WindowLayoutKey, kEditorWithToolsAndLibraryLayout}});
    (void)mediaType;
}

void RKAppController::performCommand(const QString &operation, const QVariantList &arguments)
{
    if (operation == O::setAppEnabled) {
        if (mApplication)
            mApplication->setEnabled(arguments.value(0).toBool());
    } else if (operation == O::captureImage) {
        // The helper's hot keys and menu items: the item's tag is the capture id.
        mCaptureCommands->capture(int(RKLinkMenuItem::fromVariant(arguments.value(0)).tag));
    } else if (operation == O::screenRecord) {
        // The helper's recording hot keys and menu items: the item's tag is the record type. The request
        // goes back to the helper with this application's recording settings and a package of the library.
        mCaptureCommands->invokeRecordScreenActionThroughHotkeyForType(
            int(RKLinkMenuItem::fromVariant(arguments.value(0)).tag));
    } else if (operation == O::stopRecording) {
        mCaptureCommands->stopRecording();
    } else if (operation == O::cancelRecording) {
        mCaptureCommands->cancelRecording();
    } else if (operation == O::pauseOrResumeRecording) {
        // The helper's item shown decides between pausing and resuming; this application's item then
        // follows the helper's state.
        auto *link = RKCaptureAndRecordProcessHandler::captureRecordProcessHandler();
        link->pauseOrResumeRecordingTemp(int32_t(RKLinkMenuItem::fromVariant(arguments.value(0)).tag));
        mCaptureCommands->updateRecordingUIForState(link->isRecordingPaused() ? 1 : 2);
    } else if (operation == O::Preferences) {
        showPreferenceWindow();
    } else if (operation == O::handleHelperHotkeyEvent) {
        // A press the helper saw while a shortcut is being recorded here.
        const QVariantMap event = arguments.value(0).toMap();
        if (mPreferenceController)
            mPreferenceController->acceptHotKeyForEvent(
                event.value(QStringLiteral("keyCode")).toLongLong(),
                event.value(QStringLiteral("modifierFlags")).toLongLong());
    } else if (operation == O::setOverrideSystemDefaultHotkeyState) {
        // The helper reports the override it works with: the check box shows it, the setting stays.
        if (mPreferenceController)
            mPreferenceController->setOverrideSystemDefaultState(int(arguments.value(0).toLongLong()));
    } else if (operation == O::ShowRavik) {
        showRavik();
    } else if (operation == O::manualUpdate) {
        manualUpdate();
    } else if (operation == O::captureURLFromActiveBrowser) {
        if (mMainUIController)
            mMainUIController->captureURLFromActiveBrowser();
    } else if (operation == O::openActiveBrowserURLInRavik) {
        if (mMainUIController)
            mMainUIController->openActiveBrowserURLInRavik();
    } else if (operation == O::aboutRavik) {
        if (RKAboutController *about = RKAboutController::sharedController())
            about->showAboutWindow();
    } else if (operation == O::quitRavik || operation == O::quitRavikFromHotKey) {
        // Quit chosen in the helper's own menu ends the helper too, whatever "RunHelperAfterRavikQuit"
        // says; the helper's quit key leaves that to the setting.
        auto *link = RKCaptureAndRecordProcessHandler::captureRecordProcessHandler();
        if (operation == O::quitRavik)
            link->setIsTerminateActionIntiatedfromHelper(true);
        terminate(QuitSource::User);
        if (!mTerminated)
            link->setIsTerminateActionIntiatedfromHelper(false);
    } else if (operation == O::updateSelectionWithDocumentKey) {
        updateSelectionWithDocumentKey(arguments.value(0).toString(), arguments.value(1).toLongLong());
    } else if (operation == O::importItems) {
        // Each item is a file's address, standing for a bookmark.
        QStringList files;
        for (const QVariant &item : arguments.value(0).toList()) {
            const QUrl url = QUrl::fromEncoded(item.toByteArray());
            if (url.isLocalFile())
                files.append(url.toLocalFile());
        }
        openFiles(files);
    } else {
        qCInfo(lcAppController) << "the helper asked for" << operation
                                << "which this build does not offer yet";
    }
}
