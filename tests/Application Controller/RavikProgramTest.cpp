// The main application as a person runs it: the real programs on an X server of the test's own, with a
// library, settings and runtime folder of the test's own.
#include "Application Controller/RavikLibraryFixture.h"
#include "Application Controller/RavikProgramFixture.h"
#include "Application Controller/RavikSourceListFixture.h"
#include "Capture/RKCaptureProtocols.h"
#include "Helper/CaptureAppDelegate.h"
#include "Library/RKCollection.h"
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Library/Views/RKLibraryViewController.h"
#include "Library/Views/RKSourceListModel.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/RunningProcesses.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/IPC/IpcConnection.h"
#include "Platform/Media/MovieFile.h"
#include "Platform/WindowServer/WindowServer.h"
#include "support/KeyboardPresser.h"
#include "support/ProgramSession.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "support/XvfbServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>

namespace {

using namespace ravikprogram;

// The capture the stand-in helper below queues: red on the left, blue on the right, each plain enough to
// be found again on the screen at any zoom.
QImage capturedPicture()
{
    QImage picture(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, x < picture.width() / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return picture;
}

// The helper's own shell code, run in a process of its own, as a helper that took a capture while the
// main application was away: it keeps the capture, starts the main application and hands the capture
// over once linked. It ends when the main application lets it go.
int queueACaptureAndLaunchTheApplication()
{
    platform::UserDefaults defaults(kRavikHelperBundleIdentifier);
    CaptureAppDelegate delegate(defaults, QStringLiteral(RAVIK_APPLICATION_PROGRAM));
    delegate.applicationDidFinishLaunching();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    capturedPicture().save(&buffer, "PNG");
    QTimer::singleShot(0, [&delegate, png] {
        delegate.captureDidEndWithInfo({QVariantMap{{kCapturedImage, png}, {kImageScale, 1.0}}});
    });
    QTimer::singleShot(120000, [] { QCoreApplication::exit(2); });
    const int result = QCoreApplication::exec();
    delegate.applicationWillTerminate();
    return result;
}

// A stand-in helper that serves the link and, once the main application has linked to it, does what the
// test needs; it then waits to be killed.
int runLinkedHelper(const std::function<void(CaptureAppDelegate &delegate)> &onceLinked)
{
    platform::UserDefaults defaults(kRavikHelperBundleIdentifier);
    CaptureAppDelegate delegate(defaults, QStringLiteral("/bin/true"));
    delegate.applicationDidFinishLaunching();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!delegate.isLinked())
            return;
        poll.stop();
        onceLinked(delegate);
    });
    poll.start(50);
    QTimer::singleShot(120000, [] { QCoreApplication::exit(2); });
    return QCoreApplication::exec();
}

// Switches the application off as around a modal alert of its own and says so on its output.
int switchTheApplicationOff()
{
    return runLinkedHelper([](CaptureAppDelegate &) {
        auto owner = platform::IpcConnection::connectToName(kRavikOwnerConnectionName);
        if (!owner || !owner->call(RKCaptureProcessOwner::setAppEnabled, {false}).ok) {
            QCoreApplication::exit(3);
            return;
        }
        std::printf("off\n");
        std::fflush(stdout);
    });
}

// Chooses the tray menu's "About Ravik" as a person would.
int chooseAboutFromTheTray()
{
    return runLinkedHelper([](CaptureAppDelegate &delegate) {
        const RKLinkMenuItem about{51, QStringLiteral("About Ravik"), QString(), 0, false};
        delegate.menuCommand(RKCaptureProcessOwner::aboutRavik, &about);
    });
}

const bool registered =
    testsupport::registerChildProcess(QStringLiteral("queued-capture-helper"),
                                      queueACaptureAndLaunchTheApplication) &&
    testsupport::registerChildProcess(QStringLiteral("switching-helper"), switchTheApplicationOff) &&
    testsupport::registerChildProcess(QStringLiteral("about-helper"), chooseAboutFromTheTray);

class RavikProgram : public RavikSession {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registered);
        RavikSession::SetUp();
    }
};

} // namespace

TEST_F(RavikProgram, StartsTheHelperShowsItsWindowTakesOneInstanceAndQuitsBySignalWithEverythingSaved)
{
    QProcess *ravik = start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment);
    ASSERT_TRUE(testsupport::spinUntil([this] { return windowNamedRavikIsShown(); }, 60000));
    EXPECT_TRUE(testsupport::spinUntil(
        [this] { return QFileInfo::exists(RKDatabaseBuilder::databasePath(mLibrary)); }, 60000));
    // The helper beside the program is started and stays while the application runs.
    ASSERT_TRUE(testsupport::spinUntil(
        [this] { return sessionProcesses(QStringLiteral("RavikHelper")).size() == 1; }, 60000));

    // A second launch hands its files to the running one and ends; the first one goes on and imports them.
    const QString handed = path("handed.png");
    ASSERT_TRUE(capturedPicture().save(handed));
    QProcess *second = start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {handed}, mEnvironment);
    ASSERT_TRUE(hasFinished(second, 30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(ravik->state(), QProcess::Running);
    EXPECT_EQ(sessionProcesses(QStringLiteral("Ravik")).size(), 1);
    EXPECT_TRUE(testsupport::spinUntil([this] { return imagePackages().size() == 1; }, 60000));

    // SIGTERM takes the quit path: the library is saved with its backup copy, the window frame is kept
    // and the helper, not asked to stay, ends with it.
    ravik->terminate();
    ASSERT_TRUE(hasFinished(ravik, 60000));
    EXPECT_EQ(ravik->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ravik->exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(RKDatabaseBuilder::backupPath(mLibrary)));
    platform::UserDefaults defaults(kRavikId);
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("ravikWindow")).startsWith(QLatin1String("{{")));
    EXPECT_TRUE(testsupport::spinUntil(
        [this] { return sessionProcesses(QStringLiteral("RavikHelper")).isEmpty(); }, 30000));
    // The imported picture is in the library when it is opened again.
    RKDatabaseBuilder builder(path("home"));
    ASSERT_EQ(builder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    EXPECT_EQ(organizer->numberOfDocumentsFromCollectionForKey(organizer->defaultCollectionKey()), 1);
}

TEST_F(RavikProgram, ACaptureTheHelperQueuedBecomesTheDocumentOnScreenAndStaysInTheLibraryAfterTheQuit)
{
    // The stand-in helper starts the application; the application starts no helper of its own.
    QProcessEnvironment environment = mEnvironment;
    environment.insert(QStringLiteral("RAVIK_HELPER_PATH"), QStringLiteral("/bin/true"));
    QProcess *helper =
        start(QCoreApplication::applicationFilePath(),
              testsupport::childProcessArguments(QStringLiteral("queued-capture-helper")), environment);
    ASSERT_TRUE(testsupport::spinUntil(
        [this] { return sessionProcesses(QStringLiteral("Ravik")).size() == 1; }, 30000));
    // The capture reaches the library as a package, and the editor shows it.
    ASSERT_TRUE(testsupport::spinUntil([this] { return imagePackages().size() == 1; }, 60000));
    std::pair<int, int> colours;
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            colours = capturedColoursOnScreen();
            return colours.first > 2000 && colours.second > 2000;
        },
        30000))
        << colours.first << " red and " << colours.second << " blue points";

    ASSERT_TRUE(terminateRavik(60000));
    // Told to quit, the helper lets go too.
    ASSERT_TRUE(hasFinished(helper, 30000));
    EXPECT_EQ(helper->exitCode(), 0);

    // Opened again, the library lists the capture, and its package holds the picture.
    RKDatabaseBuilder builder(path("home"));
    ASSERT_EQ(builder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    EXPECT_EQ(organizer->numberOfDocumentsFromCollectionForKey(organizer->defaultCollectionKey()), 1);
    const QStringList packages = imagePackages();
    ASSERT_EQ(packages.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(packages.first() + QStringLiteral("/Summary.plist")));
    EXPECT_TRUE(QFileInfo::exists(packages.first() + QStringLiteral("/RavikDocument.xml")));
}

TEST_F(RavikProgram, WhileTheHelperHoldsItSwitchedOffNoKeyReachesItAndItsDeathSwitchesTheApplicationOnAgain)
{
    constexpr uint32_t kControlKey = 0xffe3;
    constexpr uint32_t kLetterQ = 0x71;
    // Control-Q quits at once: the one-time question about the helper was answered before.
    {
        platform::UserDefaults defaults(kRavikId);
        defaults.setObject(true, QStringLiteral("HelperWarningMessageShown"));
        ASSERT_TRUE(defaults.synchronize());
    }
    QProcessEnvironment environment = mEnvironment;
    environment.insert(QStringLiteral("RAVIK_HELPER_PATH"), QStringLiteral("/bin/true"));
    auto *helper = new QProcess;
    mProcesses.push_back(helper);
    helper->setProcessEnvironment(environment);
    helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper->start(QCoreApplication::applicationFilePath(),
                  testsupport::childProcessArguments(QStringLiteral("switching-helper")));
    ASSERT_TRUE(helper->waitForStarted(10000));
    // The application links to the helper once, shortly after its start: the helper serves first.
    ASSERT_TRUE(testsupport::spinUntil(
        [this] {
            return QFileInfo::exists(path("run") + QStringLiteral("/ravik/") + kRavikClientConnectionName);
        },
        30000));
    QProcess *ravik = start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, environment);
    ASSERT_TRUE(testsupport::spinUntil([helper] { return helper->canReadLine(); }, 60000));
    ASSERT_EQ(helper->readLine().trimmed(), QByteArray("off"));
    ASSERT_TRUE(windowNamedRavikIsShown());

    // Switched off, the quit key does nothing.
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kControlKey, kLetterQ}));
    EXPECT_FALSE(hasFinished(ravik, 2000));
    EXPECT_EQ(ravik->state(), QProcess::Running);

    // Switched off, its window says it takes no input though it has the keyboard's focus.
    EXPECT_EQ(testsupport::readyWindow(mServer->displayName(),
                                       [](const testsupport::ShownWindow &window) {
                                           return window.program == QLatin1String("Ravik");
                                       })
                  .id,
              0u);

    // The helper dies in the middle of its alert: the application is on again and the same key quits it.
    helper->kill();
    ASSERT_TRUE(hasFinished(helper, 10000));
    ASSERT_TRUE(pressKeysIntoMainWindow({kControlKey, kLetterQ}));
    ASSERT_TRUE(hasFinished(ravik, 30000));
    EXPECT_EQ(ravik->exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(RKDatabaseBuilder::backupPath(mLibrary)));
}

TEST_F(RavikProgram, ClosingTheMainWindowQuitsByTheSameRoadAndLeavesTheHelperRunningWhenAskedTo)
{
    {
        platform::UserDefaults defaults(kRavikId);
        defaults.setObject(true, QStringLiteral("HelperWarningMessageShown"));
        defaults.setObject(true, QStringLiteral("RunHelperAfterRavikQuit"));
        ASSERT_TRUE(defaults.synchronize());
    }
    QProcess *ravik = start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment);
    uint32_t window = 0;
    ASSERT_TRUE(testsupport::spinUntil([&] { return (window = ravikWindowId()) != 0; }, 60000));
    ASSERT_TRUE(testsupport::spinUntil(
        [this] { return sessionProcesses(QStringLiteral("RavikHelper")).size() == 1; }, 60000));
    const qint64 helper = sessionProcesses(QStringLiteral("RavikHelper")).first().processId;
    // Once the helper serves its name, the close button quits.
    ASSERT_TRUE(testsupport::spinUntil(
        [this] {
            return QFileInfo::exists(path("run") + QStringLiteral("/ravik/") + kRavikClientConnectionName);
        },
        30000));
    askWindowToClose(window);
    ASSERT_TRUE(hasFinished(ravik, 60000));
    EXPECT_EQ(ravik->exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(RKDatabaseBuilder::backupPath(mLibrary)));
    // The helper stays for the hot keys: the same process, still running a while later. It marks nowhere
    // that it has chosen to stay rather than quit with the main application: a time is the only witness.
    QThread::msleep(500);
    const auto helpers = sessionProcesses(QStringLiteral("RavikHelper"));
    ASSERT_EQ(helpers.size(), 1);
    EXPECT_EQ(helpers.first().processId, helper);
}

TEST_F(RavikProgram, BothRunningTheFullScreenHotKeysCaptureBecomesTheDocumentOnScreenAndInTheLibrary)
{
    constexpr uint32_t kShiftKey = 0xffe1;
    constexpr uint32_t kSuperKey = 0xffeb;
    QProcess *ravik = nullptr;
    QByteArray log;
    uint32_t patternWindow = 0;
    ASSERT_NO_FATAL_FAILURE(startLinkedOverThePattern(&ravik, &log, &patternWindow));
    ASSERT_EQ(sessionProcesses(QStringLiteral("RavikHelper")).size(), 1);

    // Shift-Super-3, as a person presses it; the helper owns the key and the application asks for the
    // capture.
    bool captured = false;
    for (int attempt = 0; attempt < 3 && !captured; ++attempt) {
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kShiftKey, kSuperKey, '3'}));
        captured = testsupport::spinUntil([this] { return !imagePackages().isEmpty(); }, 20000);
    }
    ASSERT_TRUE(captured) << (log + ravik->readAllStandardError()).right(3000).data();

    // With the pattern gone from the screen, its colours can come only from the editor showing the capture.
    mServer->destroyWindow(patternWindow);
    std::pair<int, int> colours;
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            colours = capturedColoursOnScreen();
            return colours.first > 2000 && colours.second > 2000;
        },
        30000))
        << colours.first << " red and " << colours.second << " blue points\n"
        << (log + ravik->readAllStandardError()).right(3000).data();

    ASSERT_TRUE(terminateRavik(60000));
    // Opened again, the library lists every capture that has a package, and no other.
    RKDatabaseBuilder builder(path("home"));
    ASSERT_EQ(builder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    const QStringList packages = imagePackages();
    EXPECT_GE(packages.size(), 1);
    EXPECT_EQ(organizer->numberOfDocumentsFromCollectionForKey(organizer->defaultCollectionKey()),
              packages.size());
}

TEST_F(RavikProgram, TheDesktopEntrysFullScreenActionCapturesThroughTheRunningProgram)
{
    // The action as the desktop runs it, with this build's program in the installed one's place. The
    // entry is read line by line: its lists are separated by ";", which an INI reader takes for comments.
    QFile file(QStringLiteral(RAVIK_DESKTOP_ENTRY));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString group;
    QStringList actions;
    QStringList command;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            group = line.mid(1, line.size() - 2);
        else if (group == QStringLiteral("Desktop Entry") && line.startsWith(QStringLiteral("Actions=")))
            actions = line.mid(8).split(u';', Qt::SkipEmptyParts);
        else if (group == QStringLiteral("Desktop Action FullScreenCapture") &&
                 line.startsWith(QStringLiteral("Exec=")))
            command = line.mid(5).split(u' ', Qt::SkipEmptyParts);
    }
    EXPECT_TRUE(actions.contains(QStringLiteral("SelectionCapture")));
    EXPECT_TRUE(actions.contains(QStringLiteral("FullScreenRecording")));
    ASSERT_TRUE(actions.contains(QStringLiteral("FullScreenCapture")));
    ASSERT_EQ(command.size(), 2);
    EXPECT_TRUE(command.first().endsWith(QStringLiteral("/Ravik")));

    QProcess *ravik = nullptr;
    QByteArray log;
    uint32_t patternWindow = 0;
    ASSERT_NO_FATAL_FAILURE(startLinkedOverThePattern(&ravik, &log, &patternWindow));
    QProcess *action = start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), command.mid(1), mEnvironment);
    ASSERT_TRUE(hasFinished(action, 30000));
    EXPECT_EQ(action->exitCode(), 0);
    // The running program has the helper take the full screen: a new document in the library.
    ASSERT_TRUE(testsupport::spinUntil([this] { return !imagePackages().isEmpty(); }, 60000))
        << (log + ravik->readAllStandardError()).right(3000).data();
    EXPECT_EQ(sessionProcesses(QStringLiteral("Ravik")).size(), 1);
    ASSERT_TRUE(terminateRavik(60000));
}

TEST_F(RavikProgram, TheFirstStartAsksForTheLicenceDecliningEndsTheProgramAndAgreeingIsRemembered)
{
    // A first launch ever: no version agreed to.
    {
        platform::UserDefaults defaults(kRavikId);
        defaults.removeObjectForKey(QStringLiteral("LastActiveVersion"));
        ASSERT_TRUE(defaults.synchronize());
    }
    constexpr uint32_t kEscapeKey = 0xff1b;
    constexpr uint32_t kReturnKey = 0xff0d;
    const QString licence = QStringLiteral("Ravik Licence Agreement");

    // Escape declines: the program ends with nothing left running and no helper started.
    QProcess *declined = start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment);
    ASSERT_TRUE(pressKeysInto(licence, {kEscapeKey}));
    EXPECT_FALSE(windowNamedRavikIsShown());
    ASSERT_TRUE(hasFinished(declined, 30000));
    EXPECT_EQ(declined->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(declined->exitCode(), 0);
    EXPECT_TRUE(sessionProcesses(QStringLiteral("Ravik")).isEmpty());
    EXPECT_TRUE(sessionProcesses(QStringLiteral("RavikHelper")).isEmpty());

    // Asked again at the next start; Return agrees and the main window comes.
    QProcess *agreed = start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment);
    ASSERT_TRUE(pressKeysInto(licence, {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return windowNamedRavikIsShown(); }, 30000));
    EXPECT_FALSE(windowNamedIsShown(licence));
    ASSERT_TRUE(terminateRavik(60000));
    ASSERT_TRUE(hasFinished(agreed, 30000));

    // The same version starts without asking.
    start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment);
    ASSERT_TRUE(testsupport::spinUntil([this] { return windowNamedRavikIsShown(); }, 60000));
    EXPECT_FALSE(windowNamedIsShown(licence));
}

TEST_F(RavikProgram, AfterTheFirstLicenceWhatsNewComesReturnDismissesItAndOnlyItsThankYouButtonOpensThePage)
{
    {
        platform::UserDefaults defaults(kRavikId);
        defaults.removeObjectForKey(QStringLiteral("LastActiveVersion"));
        ASSERT_TRUE(defaults.synchronize());
    }
    constexpr uint32_t kReturnKey = 0xff0d, kAltKey = 0xffe9, kDownKey = 0xff54;
    const QString licence = QStringLiteral("Ravik Licence Agreement");
    const QString whatsNew = QStringLiteral("What's New in Ravik");
    // The browser stands in: it notes each page it is given.
    const auto pages = [this] { return openedAddresses(); };

    start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, withAddressOpenerStandIn());
    ASSERT_TRUE(pressKeysInto(licence, {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsShown(licence); }, 30000));
    // A first launch: the window of new features comes a moment after the main window.
    ASSERT_TRUE(testsupport::spinUntil([&] { return windowNamedIsShown(whatsNew); }, 60000));
    EXPECT_TRUE(windowNamedRavikIsShown());
    EXPECT_TRUE(pages().isEmpty());
    // Its default button only dismisses it: the licence says nothing leaves the machine unasked.
    ASSERT_TRUE(pressKeysInto(whatsNew, {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsShown(whatsNew); }, 30000));

    // The Ravik menu's item shows it again (About, Preferences, then What's New); its thank-you button
    // (Alt-T) opens the page, once.
    ASSERT_TRUE(pressKeysIntoMainWindow({kAltKey, 'r'}));
    ASSERT_TRUE(pressKeysIntoMenu({kDownKey}));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kDownKey}));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    ASSERT_TRUE(pressKeysInto(whatsNew, {kAltKey, 't'}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsShown(whatsNew); }, 30000));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !pages().isEmpty(); }, 30000));
    // Only the page asked for: the dismissal at the launch opened none.
    ASSERT_EQ(pages().size(), 1) << pages().join(u' ').toStdString();
    EXPECT_TRUE(pages().first().startsWith(QStringLiteral("https://www.brightfold.com/thank-you/ravik/?q=")))
        << pages().first().toStdString();
    ASSERT_TRUE(terminateRavik(60000));
}

TEST_F(RavikProgram, AWeekAfterTheFirstLaunchTheRatingPromptOpensTheReviewPageAndTheMenuOpensItAgain)
{
    {
        platform::UserDefaults defaults(kRavikId);
        defaults.setObject(QDateTime::currentDateTime().addDays(-8), QStringLiteral("FirstLaunchedOn"));
        ASSERT_TRUE(defaults.synchronize());
    }
    constexpr uint32_t kReturnKey = 0xff0d, kAltKey = 0xffe9, kDownKey = 0xff54;
    const QString reviewPage = QStringLiteral("https://www.brightfold.com/ravik/review/");
    const QString question = QStringLiteral("Enjoying Ravik?");
    const QString confirmation = QStringLiteral("Rate Ravik");
    start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, withAddressOpenerStandIn());
    // Overdue at this launch: the question comes on the main window a few seconds after the start.
    // Rating is the default answer, and continuing is the confirmation's.
    ASSERT_TRUE(pressKeysInto(question, {kReturnKey}));
    EXPECT_TRUE(windowNamedRavikIsShown());
    ASSERT_TRUE(pressKeysInto(confirmation, {kReturnKey}));
    EXPECT_FALSE(windowNamedIsShown(question));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !openedAddresses().isEmpty(); }, 30000));
    EXPECT_EQ(openedAddresses(), QStringList{reviewPage});
    EXPECT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsShown(confirmation); }, 30000));

    // The Ravik menu's Rate and Review (after About, Preferences and What's New) opens the page again.
    ASSERT_TRUE(pressKeysIntoMainWindow({kAltKey, 'r'}));
    ASSERT_TRUE(pressKeysIntoMenu({kDownKey}));
    for (int i = 1; i < 3; ++i)
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kDownKey}));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return openedAddresses().size() == 2; }, 30000));
    EXPECT_EQ(openedAddresses(), (QStringList{reviewPage, reviewPage}));
    ASSERT_TRUE(terminateRavik(60000));
}

TEST_F(RavikProgram, TheRatingPromptClosedComesBackAWeekLaterAndAFeedbackNoMailProgramTakesIsToldNotRecorded)
{
    const QDateTime weekAndADayAgo = QDateTime::currentDateTime().addDays(-8);
    const auto overdue = [&] {
        platform::UserDefaults defaults(kRavikId);
        defaults.setObject(weekAndADayAgo, QStringLiteral("FirstLaunchedOn"));
        return defaults.synchronize();
    };
    const auto stored = [](const char *key) {
        return platform::UserDefaults(kRavikId).objectForKey(QString::fromLatin1(key));
    };
    constexpr uint32_t kReturnKey = 0xff0d, kAltKey = 0xffe9, kEscapeKey = 0xff1b;
    const QString question = QStringLiteral("Enjoying Ravik?");
    ASSERT_TRUE(overdue());

    // Closed with Escape: asked again a week from now, not at the next start.
    start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, withAddressOpenerStandIn());
    ASSERT_TRUE(pressKeysInto(question, {kEscapeKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsShown(question); }, 30000));
    ASSERT_TRUE(testsupport::spinUntil([&] { return stored("BFHandledPromoteOption").toInt() == 2; }, 30000));
    EXPECT_GT(stored("FirstLaunchedOn").toDateTime(), weekAndADayAgo.addDays(7));
    EXPECT_FALSE(stored("BFHandledPromoteOptions").isValid());
    ASSERT_TRUE(terminateRavik(60000));

    // Due again: feedback with no mail program set up on this desktop (its associations name none) is
    // told, and is no answer.
    ASSERT_TRUE(overdue());
    {
        QFile associations(path("home") + QStringLiteral("/bin/xdg-mime"));
        ASSERT_TRUE(associations.open(QIODevice::WriteOnly));
        associations.write("#!/bin/sh\nexit 0\n");
        associations.close();
        associations.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, withAddressOpenerStandIn());
    const QString confirmation = QStringLiteral("Send Feedback");
    ASSERT_TRUE(pressKeysInto(question, {kAltKey, 'f'}));
    const QString failure = QStringLiteral("Ravik could not open it");
    ASSERT_TRUE(pressKeysInto(confirmation, {kReturnKey}));
    ASSERT_TRUE(pressKeysInto(failure, {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsShown(failure); }, 30000));
    EXPECT_TRUE(openedAddresses().isEmpty()) << openedAddresses().join(u' ').toStdString();
    EXPECT_FALSE(stored("BFHandledPromoteOptions").isValid());
    EXPECT_GT(stored("FirstLaunchedOn").toDateTime(), weekAndADayAgo.addDays(7));
    ASSERT_TRUE(terminateRavik(60000));
}

TEST_F(RavikProgram, CtrlPOverTheDocumentOpensThePrintDialogWithItsScalingPage)
{
    constexpr uint32_t kControlKey = 0xffe3, kLetterP = 0x70, kEscapeKey = 0xff1b;
    QProcessEnvironment environment = mEnvironment;
    environment.insert(QStringLiteral("RAVIK_HELPER_PATH"), QStringLiteral("/bin/true"));
    start(QCoreApplication::applicationFilePath(),
          testsupport::childProcessArguments(QStringLiteral("queued-capture-helper")), environment);
    // A capture on screen is the document to print.
    ASSERT_TRUE(testsupport::spinUntil(
        [this] {
            const std::pair<int, int> colours = capturedColoursOnScreen();
            return colours.first > 2000 && colours.second > 2000;
        },
        90000));
    ASSERT_TRUE(pressKeysIntoMainWindow({kControlKey, kLetterP}));
    // Escape closes the dialog without printing.
    ASSERT_TRUE(pressKeysInto(QStringLiteral("Print"), {kEscapeKey}));
    ASSERT_TRUE(
        testsupport::spinUntil([this] { return !windowNamedIsShown(QStringLiteral("Print")); }, 30000));
    // The program goes on and quits as asked (a closed print dialog deleted at once used to take it down).
    ASSERT_TRUE(terminateRavik(60000));
}

TEST_F(RavikProgram, TheTraysAboutItemOpensTheAboutWindow)
{
    QProcessEnvironment environment = mEnvironment;
    environment.insert(QStringLiteral("RAVIK_HELPER_PATH"), QStringLiteral("/bin/true"));
    start(QCoreApplication::applicationFilePath(),
          testsupport::childProcessArguments(QStringLiteral("about-helper")), environment);
    ASSERT_TRUE(testsupport::spinUntil(
        [this] {
            return QFileInfo::exists(path("run") + QStringLiteral("/ravik/") + kRavikClientConnectionName);
        },
        30000));
    start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, environment);
    EXPECT_TRUE(
        testsupport::spinUntil([this] { return windowNamedIsShown(QStringLiteral("About Ravik")); }, 60000));
}

TEST_F(RavikProgram, BothRunningAHotKeyCaptureIsZoomedFromTheViewMenuAndFromTheZoomPopUp)
{
    constexpr uint32_t kShiftKey = 0xffe1, kSuperKey = 0xffeb, kAltKey = 0xffe9, kReturnKey = 0xff0d,
                       kHomeKey = 0xff50;
    QProcess *ravik = nullptr;
    QByteArray log;
    uint32_t patternWindow = 0;
    ASSERT_NO_FATAL_FAILURE(startLinkedOverThePattern(&ravik, &log, &patternWindow));
    // Its place, found by its title before a document names it.
    const QRect frame = windowFrame(ravikWindowId());
    ASSERT_FALSE(frame.isEmpty());
    ASSERT_TRUE(pressHotKey({kShiftKey, kSuperKey, '3'}));
    ASSERT_TRUE(testsupport::spinUntil([this] { return !imagePackages().isEmpty(); }, 60000));
    mServer->destroyWindow(patternWindow);
    // What the editor shows of the picture's red half, at the zoom it opened with.
    int shown = 0;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            const int now = capturedColoursOnScreen().first;
            const bool settled = now > 500 && now == shown;
            shown = now;
            return settled;
        },
        30000));

    const auto windows = platform::WindowServer::connect(mServer->displayName());
    ASSERT_TRUE(windows);
    const auto menuIsOpen = [&] {
        const QList<platform::WindowInfo> shown =
            windows->windowList(platform::kWindowListOptionOnScreenOnly);
        return std::ranges::any_of(shown, [](const platform::WindowInfo &window) { return window.isMenu; });
    };

    // View menu, its first item: Zoom In, once the window back from the capture takes the keys.
    ASSERT_TRUE(pressKeysIntoMainWindow({kAltKey, 'v'}));
    ASSERT_TRUE(pressKeysIntoMenu({kReturnKey}));
    int zoomedIn = 0;
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return (zoomedIn = capturedColoursOnScreen().first) > shown + shown / 20; }, 30000))
        << shown << " red points before, " << zoomedIn << " after";

    // The zoom pop-up at the toolbar's right end: its first step, the smallest.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !menuIsOpen(); }, 10000));
    testsupport::movePointerTo(mServer->displayName(), QPoint(frame.right() - 55, frame.top() + 46));
    testsupport::pressPointerButton(mServer->displayName(), 1, true);
    testsupport::pressPointerButton(mServer->displayName(), 1, false);
    ASSERT_TRUE(pressKeysIntoMenu({kHomeKey}));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    int zoomedOut = 0;
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return (zoomedOut = capturedColoursOnScreen().first) < zoomedIn / 2 && zoomedOut > 0; }, 30000))
        << zoomedIn << " red points before, " << zoomedOut << " after";
    ASSERT_TRUE(terminateRavik(60000));
}

TEST_F(RavikLibraryBrowser, ShowsTheLibraryOpensACellInTheEditorAndTakesANewCaptureWithoutARestart)
{
    constexpr uint32_t kShiftKey = 0xffe1;
    constexpr uint32_t kSuperKey = 0xffeb;
    constexpr QRgb kCaptured = 0x00ffff;
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    ASSERT_EQ(imagePackages().size(), 5);
    QByteArray log;
    QProcess *ravik = startOnTheFiveCells({{QStringLiteral("ShowFlashLight"), 0},
                                           {QStringLiteral("PlayClickSound"), 0},
                                           {QStringLiteral("CaptureMousePointer"), 0}},
                                          &log);
    ASSERT_TRUE(ravik) << log.right(3000).data();
    const auto logSoFar = [&] { return (log += ravik->readAllStandardError()).right(3000); };

    // A double-click on a cell whose document the editor does not show opens it there.
    QRgb opened = 0;
    for (const QRgb colour : kColours)
        if (seen(colour).inEditor == 0)
            opened = colour;
    ASSERT_NE(opened, 0u);
    doubleClick(seen(opened).browserCentre);
    EXPECT_TRUE(testsupport::spinUntil([&] { return seen(opened).inEditor > 4 * kCellSamples; }, 30000))
        << seen(opened).inEditor << " points in the editor, window " << windowRect().x() << ","
        << windowRect().y() << " " << windowRect().width() << "x" << windowRect().height() << "\n"
        << logSoFar().data();

    // The full-screen hot key, with a colour of its own on the screen: the new capture's cell joins the five.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            logSoFar();
            return log.contains("linked to the helper");
        },
        60000));
    testsupport::XvfbServer::Window pattern;
    pattern.rect = QRect(kScreenWidth - 400, kScreenHeight - 300, 400, 300);
    pattern.pixel = [](int, int) { return qRgb(0, 255, 255); };
    pattern.overrideRedirect = true;
    const uint32_t patternWindow = mServer->createWindow(pattern);
    ASSERT_NE(patternWindow, 0u);
    bool captured = false;
    for (int attempt = 0; attempt < 3 && !captured; ++attempt) {
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kShiftKey, kSuperKey, '3'}));
        captured = testsupport::spinUntil([this] { return imagePackages().size() == 6; }, 20000);
    }
    ASSERT_TRUE(captured) << logSoFar().data();
    mServer->destroyWindow(patternWindow);
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return seen(kCaptured).inBrowser > 0 && cellsShown() == 5; }, 30000))
        << logSoFar().data();
    EXPECT_EQ(sessionProcesses(QStringLiteral("Ravik")).size(), 1);
}

TEST_F(RavikSourceList, ACollectionMadeFromTheAddMenuTakesADocumentDraggedFromTheGrid)
{
    constexpr uint32_t kDownKey = 0xff54, kReturnKey = 0xff0d;
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    QProcess *ravik =
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
    QByteArray log;
    const auto logSoFar = [&] { return (log += ravik->readAllStandardError()).right(3000); };
    ASSERT_TRUE(testsupport::spinUntil([&] { return cellsShown() == 5; }, 60000)) << logSoFar().data();
    const auto [grey, rowsEnd] = outline();
    ASSERT_FALSE(grey.isEmpty());

    // The add pull-down under the outline, its first item, then the new collection's name.
    ASSERT_TRUE(waitForMainWindowReady());
    click(QPoint(grey.left() + 14, grey.bottom() + 12));
    // Down and Return take the menu's first item, once the menu has the keys.
    const int before = rowsEnd;
    const auto grew = [&] { return outline().second > before + 10; };
    ASSERT_TRUE(pressKeysIntoMenu({kDownKey}));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    ASSERT_TRUE(testsupport::spinUntil(grew, 30000)) << logSoFar().data();
    for (const uint32_t letter : {'t', 'r', 'i', 'p'})
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {letter}));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));

    // The new collection is shown, empty; back in the library the red capture is dragged onto it.
    const QPoint target(grey.left() + 60, outline().second - 5);
    click(QPoint(grey.left() + 60, grey.top() + RKSourceListModel::kSectionHeight + 10));
    ASSERT_TRUE(testsupport::spinUntil([&] { return cellsShown() == 5; }, 20000)) << logSoFar().data();
    testsupport::dragPointer(*mServer, seen(kColours.first()).browserCentre, target);

    ASSERT_TRUE(terminateRavik(60000)) << logSoFar().data();
    RKDatabaseBuilder builder(path("home"));
    ASSERT_EQ(builder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    const QString trip = organizer->collectionKeyForCollectionWithName(QStringLiteral("trip"));
    ASSERT_FALSE(trip.isEmpty()) << logSoFar().data();
    EXPECT_EQ(organizer->numberOfDocumentsFromCollectionForKey(trip), 1);
}

TEST_F(RavikSourceList, ACollectionDraggedAboveTheOneOverItHasTheSectionsOrderStoredAtTheQuit)
{
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    // Two collections in the library before the start: the last two rows of the outline.
    QStringList made;
    {
        RKDatabaseBuilder builder(path("home"));
        ASSERT_EQ(builder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
        auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
        for (const QString &name : {QStringLiteral("alpha"), QStringLiteral("beta")}) {
            QVariantMap info{{kCollectionName, name}, {kCollectionType, int(RKCollection::kPlain)}};
            ASSERT_EQ(organizer->createCollectionWithInfo(info), 101);
            made.append(info.value(kCollectionKey).toString());
        }
        RKDatabaseInterface::sharedDatabaseInterface()->closeDatabase();
        organizer->resetLibraryState();
    }
    QByteArray log;
    QProcess *ravik = startOnTheFiveCells({}, &log);
    ASSERT_TRUE(ravik) << log.right(3000).data();
    const auto logSoFar = [&] { return (log += ravik->readAllStandardError()).right(3000); };
    const QRect grey = outline().first;
    ASSERT_FALSE(grey.isEmpty());

    // The rows' texts, as bands of lines with other points than the grey, from the top.
    QList<std::pair<int, int>> bands;
    {
        const QImage screen = screenImage();
        for (int y = grey.top(); y <= grey.bottom(); ++y) {
            bool text = false;
            for (int x = grey.left() + 4; x < grey.right() - 20 && !text; ++x)
                text = (screen.pixel(x, y) & 0xffffff) != kOutlineGrey;
            if (text && !bands.isEmpty() && bands.last().second == y - 1)
                bands.last().second = y;
            else if (text)
                bands.append({y, y});
        }
    }
    ASSERT_GE(bands.size(), 2);
    // The last row is dragged to the top edge of the row over it: it goes above that one.
    const auto centre = [](const std::pair<int, int> &band) { return (band.first + band.second) / 2; };
    const int half = RKSourceListModel::kLeafHeight / 2;
    testsupport::dragPointer(*mServer, QPoint(grey.left() + 60, centre(bands.last())),
                             QPoint(grey.left() + 60, centre(bands[bands.size() - 2]) - half + 1));

    ASSERT_TRUE(terminateRavik(60000)) << logSoFar().data();
    platform::UserDefaults defaults(kRavikId);
    const QStringList stored = defaults.objectForKey(kNewCollectionKeys).toStringList();
    // Only a reorder stores the section's order (the order the two first stood in is the organizer's).
    EXPECT_TRUE(stored.size() == 2 && stored.contains(made.first()) && stored.contains(made.last()))
        << stored.join(u',').toStdString() << "\n"
        << logSoFar().data();
}

TEST_F(RavikSourceList, ASmartCollectionFromTheAddMenuAndThenTheSearchFieldNarrowTheGrid)
{
    constexpr uint32_t kDownKey = 0xff54, kReturnKey = 0xff0d, kTabKey = 0xff09;
    constexpr QRgb kBlue = 0x0000ff, kMagenta = 0xff00ff;
    ASSERT_NO_FATAL_FAILURE(makeLibraryOfFiveCaptures());
    QProcess *ravik =
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
    QByteArray log;
    const auto logSoFar = [&] { return (log += ravik->readAllStandardError()).right(3000); };
    ASSERT_TRUE(testsupport::spinUntil([&] { return cellsShown() == 5; }, 60000)) << logSoFar().data();
    const QRect grey = outline().first;
    ASSERT_FALSE(grey.isEmpty());

    // The add pull-down's second item opens the sheet; its name field has the keys.
    const QString sheet = platform::localized(QStringLiteral("Smart_Collection"));
    ASSERT_TRUE(waitForMainWindowReady());
    click(QPoint(grey.left() + 14, grey.bottom() + 12));
    ASSERT_TRUE(pressKeysIntoMenu({kDownKey}));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kDownKey}));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    ASSERT_TRUE(pressKeysInto(sheet, {'b'})) << logSoFar().data();
    for (const uint32_t letter : {'l', 'u', 'e', 's'})
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {letter}));
    // Past the match mode, its add button, the filter and its option: the rule's text, "Name contains".
    for (int step = 0; step < 5; ++step)
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kTabKey}));
    for (const uint32_t letter : {'0', '0', 'f', 'f'})
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {letter}));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            return showsOnly({kBlue, kMagenta});
        },
        30000))
        << logSoFar().data();

    // The search field over the grid searches the smart collection, once the keys go to the main window
    // again.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            const QString active = activeWindowName();
            return !active.isEmpty() && active != sheet;
        },
        30000));
    EXPECT_TRUE(searchUntilShown(QStringLiteral("0000"), {kBlue})) << logSoFar().data();

    ASSERT_TRUE(terminateRavik(60000)) << logSoFar().data();
    RKDatabaseBuilder builder(path("home"));
    ASSERT_EQ(builder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    const QString blues = organizer->collectionKeyForCollectionWithName(QStringLiteral("blues"));
    ASSERT_FALSE(blues.isEmpty()) << logSoFar().data();
    EXPECT_EQ(organizer->collectionTypeForKey(blues), RKCollection::kSmart);
    EXPECT_EQ(organizer->numberOfDocumentsFromCollectionForKey(blues), 2);
}
