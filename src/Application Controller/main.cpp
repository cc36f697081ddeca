// The main application: the library, the editor and the application's end of the link to the helper,
// which takes every capture.
#include "Application Controller/RKAppController.h"
#include "Application Controller/RKApplicationExt.h"
#include "Application Controller/RKSingleInstance.h"
#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/TerminationSignals.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Imaging/ImageSource.h"
#include "Platform/WindowServer/WindowReadyMark.h"
#include "UI/Editor/RKMainWindowNotifications.h"
#include "UI/RKErrorPresenter.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", RAVIK_VERSION);
        return 0;
    }
    platform::UserDefaults::setStandardApplicationId(QStringLiteral("com.brightfold.Ravik"));
    RKApplicationExt app(argc, argv);
    platform::allowLargeImages();
    // Each window says on the screen when it takes input (tests and tools of the desktop read it).
    platform::markWindowsReadyForInput();
    QCoreApplication::setApplicationName(QStringLiteral("Ravik"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RAVIK_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("ravik"));
    // Closing the window is a quit request like any other; the controller decides.
    QApplication::setQuitOnLastWindowClosed(false);
    // A capture hides the window while it is taken and brings it back after the capture: a failure told
    // meanwhile waits for it.
    static bool windowAwayForACapture = false;
    auto &center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        MainWindowDidHideNotification, nullptr,
        [](const platform::Notification &) { windowAwayForACapture = true; }, &windowAwayForACapture);
    center.addObserver(
        MainWindowDidUnHideNotification, nullptr,
        [](const platform::Notification &) { windowAwayForACapture = false; }, &windowAwayForACapture);
    RKErrorPresenter::install()->setWindowComesBack([] {
        return windowAwayForACapture ||
               (RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kStillCaptureStatus) != 0;
    });
    RKAppController::initialize(platform::UserDefaults::standardUserDefaults());

    QStringList files = QCoreApplication::arguments().mid(1);
    // Started again by a quitting instance (a library move): that one must be gone first, or this start
    // would find it and hand over to it.
    if (!files.isEmpty() && files.first() == QLatin1String("--after-quit")) {
        files.removeFirst();
        if (!RKSingleInstance::waitUntilFree(600000))
            return 0;
    }
    RKAppController controller(&app);
    if (!controller.prepareAppCreation(files))
        return 0;
    // The one running instance: what earlier runs left in its temporary folders goes.
    platform::clearPrivateTemporaryFolders();
    platform::quitOnTerminationSignals(
        [&controller] { controller.terminate(RKAppController::QuitSource::Signal); });
    controller.awakeFromNib();
    if (!files.isEmpty())
        controller.openFiles(files);
    QTimer::singleShot(0, &controller, [&controller] { controller.applicationDidFinishLaunching(); });
    return app.exec();
}
