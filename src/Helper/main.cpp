// The menu-bar helper: owns the hot keys, takes every capture and talks to the main application over the
// link. It keeps settings of its own, apart from the main application's.
#include "Capture/RKCaptureProtocols.h"
#include "Helper/CaptureAppDelegate.h"
#include "Helper/CaptureProcessApp.h"
#include "Helper/RKCaptureController.h"
#include "Helper/RKStatusItem.h"
#include "Platform/Foundation/TerminationSignals.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Imaging/ImageSource.h"
#include "Platform/WindowServer/WindowReadyMark.h"
#include "UI/RKErrorPresenter.h"

#include <QApplication>
#include <QDir>

#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    // Asked by the main application before it decides whether a running helper must be replaced.
    if (argc == 2 && qstrcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", RAVIK_HELPER_VERSION);
        return 0;
    }
    platform::UserDefaults::setStandardApplicationId(kRavikHelperBundleIdentifier);
    QApplication app(argc, argv);
    platform::allowLargeImages();
    platform::markWindowsReadyForInput();
    QCoreApplication::setApplicationName(kRavikHelperExecutableName);
    QCoreApplication::setApplicationVersion(QStringLiteral(RAVIK_HELPER_VERSION));
    // A menu-bar program: closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::quitOnTerminationSignals();
    // A movie that may grow no more (a file-size limit) fails its next write, which ends the recording
    // with its error and keeps what was written, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The helper outlives the main application that started it and shares its output: when that output
    // was a pipe whose reader went with the main application, a log line must not end the helper.
    std::signal(SIGPIPE, SIG_IGN);
    RKErrorPresenter::install();

    const QString mainApplication =
        qEnvironmentVariableIsSet("RAVIK_APPLICATION_PATH")
            ? qEnvironmentVariable("RAVIK_APPLICATION_PATH")
            : QDir(QCoreApplication::applicationDirPath()).filePath(kRavikExecutableName);
    CaptureAppDelegate delegate(platform::UserDefaults::standardUserDefaults(), mainApplication);
    QObject::connect(&app, &QCoreApplication::aboutToQuit,
                     [&delegate] { delegate.applicationWillTerminate(); });
    CaptureProcessApp keys(delegate);
    app.installEventFilter(&keys);
    RKStatusItem statusItem(delegate);
    delegate.setMenusChangedHandler([&statusItem] { statusItem.refresh(); });
    delegate.setSpotlightHandler([&statusItem] { statusItem.showSpotlight(); });
    delegate.setStatusItemGeometryHandler([&statusItem] { return statusItem.geometry(); });
    RKCaptureController *captures = RKCaptureController::sharedController();
    captures->setDelegate(&delegate);
    delegate.setCaptureController(captures);
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
