// The trim helper: started by the main application when a movie is first trimmed, it trims one movie at a
// time in its own window and stays until the main application quits.
#include "ClipTrimmer/RKAppDelegate.h"
#include "ClipTrimmer/RKMovieTrimXPCProtocols.h"
#include "Platform/Foundation/TerminationSignals.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowServer/WindowReadyMark.h"
#include "UI/RKErrorPresenter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>

int main(int argc, char **argv)
{
    platform::UserDefaults::setStandardApplicationId(kClipTrimmerServiceName);
    QApplication app(argc, argv);
    platform::markWindowsReadyForInput();
    QCoreApplication::setApplicationName(kClipTrimmerExecutableName);
    // Its window comes and goes with the requests; the helper stays.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::quitOnTerminationSignals();
    RKErrorPresenter::install();

    RKAppDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 1;
    // Quitting the helper from its window quits the main application too.
    auto *quit = new QAction(delegate.window());
    quit->setShortcut(QKeySequence::Quit);
    QObject::connect(quit, &QAction::triggered, &delegate, [&delegate] {
        delegate.setQuitByPerson(true);
        QCoreApplication::quit();
    });
    delegate.window()->addAction(quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });
    return QApplication::exec();
}
