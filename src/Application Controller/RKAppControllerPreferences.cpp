// The application's side of the preferences window: the one way to open it, its questions to the
// application, and the restart on another library.
#include "Application Controller/RKAppController.h"

#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/RunningProcesses.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKPreferenceController.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAppController)

RKPreferenceController *RKAppController::preferenceController()
{
    if (!mPreferenceController) {
        mPreferenceController = std::make_unique<RKPreferenceController>(defaults());
        mPreferenceController->setAppController(this);
    }
    return mPreferenceController.get();
}

void RKAppController::showPreferenceWindow()
{
    preferenceController()->showWindow();
}

bool RKAppController::isPreferenceWindowVisible() const
{
    return mPreferenceController && mPreferenceController->windowIsVisible();
}

void RKAppController::hidePreferenceWindow()
{
    if (mPreferenceController)
        mPreferenceController->hideWindow();
}

void RKAppController::unhidePreferenceWindow()
{
    if (mPreferenceController)
        mPreferenceController->unHideWindow();
}

void RKAppController::showShortcutPreference()
{
    preferenceController()->showShortcutPreference();
}

void RKAppController::updateShowRavikInMenuBar(int state)
{
    RKCaptureAndRecordProcessHandler::captureRecordProcessHandler()->setStatusMenuShown(state == 1);
}

void RKAppController::restartWithLibrary(const QString &libraryPath)
{
    // Until a quit goes ahead (this one, or a later one after a question held it), every reader keeps
    // the library that is open.
    mPendingLibraryPath = libraryPath;
    terminate(QuitSource::User);
}

bool RKAppController::startAgainAfterQuit()
{
    return startProgramAfterQuit(QCoreApplication::applicationFilePath());
}

bool RKAppController::startProgramAfterQuit(const QString &program)
{
    // The new start waits until this one has let go of the single-instance lock. Its output is
    // discarded: whatever reads this one's ends with it.
    return platform::launchApplication(program, {QStringLiteral("--after-quit")}, nullptr,
                                       platform::LaunchOutput::Discarded);
}

void RKAppController::commitRelaunch()
{
    if (!mPendingUpdateProgram.isEmpty()) {
        // The updated program, at the install's own path (this process's file now lies elsewhere).
        defaults().setObject(1, kAppRelaunched);
        defaults().synchronize();
        setupAppForRestart();
        if (!startProgramAfterQuit(mPendingUpdateProgram))
            qCWarning(lcAppController) << "cannot start the updated program" << mPendingUpdateProgram;
        mPendingUpdateProgram.clear();
        return;
    }
    if (mPendingLibraryPath.isEmpty())
        return;
    // Only now, with no way back, does the new place replace the one every reader uses until the end.
    defaults().setObject(mPendingLibraryPath, kPackageLocationKey);
    defaults().setObject(1, kAppRelaunched);
    defaults().synchronize();
    setupAppForRestart();
    if (!mRelauncher())
        qCWarning(lcAppController) << "cannot start the application again on the library"
                                   << mPendingLibraryPath;
    mPendingLibraryPath.clear();
}
