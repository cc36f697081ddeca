/*
 * Checks the application controller's decisions from start to quit: whether there is space to
 * start, which files to import, when a quit is held, and what follows a library load. The start
 * checks and the file filter are static and get temporary folders, while the quit and load
 * fixtures build a controller and call awakeFromNib before anything else. Those fixtures also
 * touch state shared by the whole process, namely the standard defaults, the environment and the
 * shared handlers, so they clear or restore what they change.
 */
#include "Application Controller/RKAppController.h"
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/RKErrorHandler.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

struct SpaceCase {
    const char *what;
    // Empty means that the volume could not be asked, which is a different answer from 0 bytes
    // free.
    std::optional<qint64> home;
    bool libraryFolderExists;
    std::optional<qint64> library;
    bool starts;
};

class StartSpace : public ::testing::TestWithParam<SpaceCase> {};

} // namespace

// The two volumes follow different rules. The home volume must report more than nothing, so both 0
// and no answer refuse the start, while a single byte is enough. The library's volume needs 50
// MiB, with 49 refused, but no answer from it lets the start go on.
TEST_P(StartSpace, TheHomeVolumeAndAnExistingLibraryFolderDecide)
{
    const SpaceCase &c = GetParam();
    QTemporaryDir folder;
    const QString home = folder.filePath(QStringLiteral("home"));
    const QString parent = folder.filePath(QStringLiteral("Pictures/Ravik"));
    QDir().mkpath(home);
    // Only the folder that would hold the library is made, never the library itself. Without it
    // the library's volume does not count: the first launch case starts although that volume would
    // report 0.
    if (c.libraryFolderExists)
        QDir().mkpath(parent);
    // Answers only for the two exact paths; a question about any other path fails the test, so the
    // check cannot quietly measure some other folder.
    const auto source = [&](const QString &path) -> std::optional<qint64> {
        if (path == home)
            return c.home;
        if (path == parent)
            return c.library;
        ADD_FAILURE() << "asked for " << path.toStdString();
        return std::nullopt;
    };
    EXPECT_EQ(
        RKAppController::hasFreeSpaceToStart(home, parent + QStringLiteral("/RavikLibrary.libRavik"), source),
        c.starts)
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartSpace,
    ::testing::Values(SpaceCase{"50 MiB on the library's volume", 10 * kMiB, true, 50 * kMiB, true},
                      SpaceCase{"49 MiB on the library's volume", 10 * kMiB, true, 49 * kMiB, false},
                      SpaceCase{"no free space on the home volume", 0, true, 500 * kMiB, false},
                      SpaceCase{"home volume cannot be asked", std::nullopt, true, 500 * kMiB, false},
                      SpaceCase{"first launch: no library folder yet", 1, false, 0, true},
                      SpaceCase{"library volume cannot be asked", 1, true, std::nullopt, true}));

TEST(OpeningFiles, ListsHandedOverWhileTheLibraryLoadsAddUpAndTheLibrarysOwnDocumentsStayOut)
{
    QTemporaryDir folder;
    const QString library = folder.filePath(QStringLiteral("Pictures/Ravik/RavikLibrary.libRavik"));
    // The document is made as a folder inside the library, since packages are directories.
    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("/Images/Shot.ravik")));
    const QString inside = library + QStringLiteral("/Images/Shot.ravik");
    // Reached through a link, the package is still the library's.
    const QString link = folder.filePath(QStringLiteral("link"));
    // The link gives the same package a path that does not begin with the library's, so comparing
    // path text alone would let it through.
    ASSERT_TRUE(QFile::link(library + QStringLiteral("/Images"), link));
    const QString a = folder.filePath(QStringLiteral("a.png"));
    const QString b = folder.filePath(QStringLiteral("b.png"));
    // Five paths come down to two: the library's document is dropped under both of its paths and
    // the second a.png as a duplicate. The order of first appearance is kept.
    EXPECT_EQ(
        RKAppController::importableFiles({a, inside, b, a, link + QStringLiteral("/Shot.ravik")}, library),
        (QStringList{a, b}));

    // awakeFromNib is not called and no load is reported, so the lists handed over stay pending
    // and can be read back.
    RKAppController controller(nullptr);
    controller.openFiles({a, b});
    // b.png is in both lists and must be kept once, at its first place: a, b, c.
    controller.openFiles({b, folder.filePath(QStringLiteral("c.png"))});
    EXPECT_EQ(controller.pendingImports(), (QStringList{a, b, folder.filePath(QStringLiteral("c.png"))}));
}

TEST(StartChecks, TheDiskImageMarkerBesideTheProgramRefusesTheStart)
{
    QTemporaryDir folder;
    EXPECT_FALSE(RKAppController::startedFromDiskImage(folder.path()));
    // Opening for writing creates the file, and an empty one is enough: its presence beside the
    // program decides, not its content.
    QFile marker(folder.filePath(kDiskImageMarker));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(RKAppController::startedFromDiskImage(folder.path()));
}

namespace {

class QuitDecision : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These defaults are shared by the whole process. With both keys gone, each test begins as
        // a user who has never been asked about the helper.
        auto &defaults = platform::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(kRunHelperAfterRavikQuit);
        defaults.removeObjectForKey(kHelperWarningMessageShown);
        controller = std::make_unique<RKAppController>(nullptr);
        controller->awakeFromNib();
        controller->applicationWindow()->show();
    }
    void TearDown() override { controller.reset(); }

    // Looks through the top-level widgets first and then the window's direct children, so the box
    // is found whichever way it is attached. Hidden boxes are passed over, so null means that no
    // warning is on screen.
    QMessageBox *visibleWarning() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        for (QObject *child : controller->applicationWindow()->children())
            if (auto *box = qobject_cast<QMessageBox *>(child); box && box->isVisible())
                return box;
        return nullptr;
    }

    std::unique_ptr<RKAppController> controller;
};

} // namespace

TEST_F(QuitDecision, TheFirstQuitByTheUserAsksAboutTheHelperOnceAndKeepingItIsStored)
{
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    // The question does not block: the quit is cancelled at once with the warning left open, and
    // the answer comes later through helperWarningConfirmation.
    EXPECT_EQ(controller->applicationShouldTerminate(RKAppController::QuitSource::User),
              RKAppController::kTerminateCancel);
    ASSERT_NE(visibleWarning(), nullptr);
    // The alternate button keeps the helper.
    controller->helperWarningConfirmation(0);
    EXPECT_TRUE(defaults.boolForKey(kHelperWarningMessageShown));
    EXPECT_TRUE(defaults.boolForKey(kRunHelperAfterRavikQuit));
    // The stored flag lets the second quit through without a question.
    EXPECT_EQ(controller->applicationShouldTerminate(RKAppController::QuitSource::User),
              RKAppController::kTerminateNow);
}

TEST_F(QuitDecision, QuitAnsweredWithQuitStoresOnlyThatTheWarningWasShown)
{
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    ASSERT_EQ(controller->applicationShouldTerminate(RKAppController::QuitSource::User),
              RKAppController::kTerminateCancel);
    // 1 is the quit button. Unlike 0, it leaves the setting that keeps the helper running
    // untouched.
    controller->helperWarningConfirmation(1);
    EXPECT_TRUE(defaults.boolForKey(kHelperWarningMessageShown));
    EXPECT_FALSE(defaults.boolForKey(kRunHelperAfterRavikQuit));
}

TEST_F(QuitDecision, ASignalOrTheSessionsEndQuitsWithoutAskingAndKeepsTheWindowFrame)
{
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    for (const auto source : {RKAppController::QuitSource::Signal, RKAppController::QuitSource::Session}) {
        // Removed in each round, so that a frame found afterwards was written by this quit and not
        // by the one before.
        defaults.removeObjectForKey(kRavikWindowFrame);
        EXPECT_EQ(controller->applicationShouldTerminate(source), RKAppController::kTerminateNow);
        EXPECT_EQ(visibleWarning(), nullptr);
        // Tests that the key was never written, which is stricter than reading it as false: a user
        // who was not asked must still be asked at the next quit of their own.
        EXPECT_FALSE(defaults.objectForKey(kHelperWarningMessageShown).isValid());
        // Only the opening of the rectangle's text is compared, as the numbers depend on where the
        // window lies.
        EXPECT_TRUE(defaults.stringForKey(kRavikWindowFrame).startsWith(QLatin1String("{{")));
    }
}

TEST_F(QuitDecision, ALibraryMoveWhoseQuitIsHeldLeavesTheOpenLibraryInUseUntilAQuitGoesAhead)
{
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    // Kept to be put back at the end, because the test really does change the library path in the
    // shared defaults.
    const QString open = defaults.stringForKey(kPackageLocationKey);
    const QString moved = QStringLiteral("/elsewhere/moved.libRavik");
    int relaunches = 0;
    // Counts the calls and reports success each time, so no second program is started.
    controller->setRelauncher([&relaunches] { return ++relaunches > 0; });
    // The helper question holds the quit: nothing reads the new place meanwhile.
    controller->restartWithLibrary(moved);
    ASSERT_NE(visibleWarning(), nullptr);
    EXPECT_EQ(defaults.stringForKey(kPackageLocationKey), open);
    // The shared organizer has to agree with the defaults: while the quit is held, the open
    // library is still the one being written to.
    EXPECT_EQ(RKOrganizerHandler::sharedOrganizerHandler()->libraryFolder(), open);
    EXPECT_EQ(relaunches, 0);
    visibleWarning()->hide();
    // The quit that goes ahead stores it and starts the program again.
    EXPECT_EQ(controller->pendingLibraryPath(), moved);
    // Called directly in place of a quit that goes ahead. It stores the path, marks the relaunch,
    // calls the relauncher once and clears the pending path.
    controller->commitRelaunch();
    EXPECT_EQ(defaults.stringForKey(kPackageLocationKey), moved);
    EXPECT_EQ(defaults.integerForKey(kAppRelaunched), 1);
    EXPECT_EQ(relaunches, 1);
    EXPECT_TRUE(controller->pendingLibraryPath().isEmpty());
    // Later tests in this process read the same defaults and must not find the made-up path or the
    // relaunch mark.
    defaults.setObject(open, kPackageLocationKey);
    defaults.removeObjectForKey(kAppRelaunched);
}

namespace {

class LibraryLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mRuntime.isValid());
        // The value alone cannot tell an unset variable from an empty one, so whether it was set
        // is kept beside it for TearDown.
        mSavedRuntime = qgetenv("XDG_RUNTIME_DIR");
        mHadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        // A runtime folder of the test's own, so that the connection file ownerNameServed looks
        // for cannot come from a running program.
        qputenv("XDG_RUNTIME_DIR", mRuntime.path().toUtf8());
        // A program that exits at once stands in for the helper.
        qputenv("RAVIK_HELPER_PATH", "/bin/true");
        // Records the title and answers with the default button, so no alert waits for a user. The
        // lambda holds this, so TearDown has to replace it before the fixture goes.
        RKErrorHandler::sharedErrorHandler()->setPresenter([this](const RKErrorHandler::Alert &alert) {
            alerts.append(alert.title);
            return RKErrorHandler::kDefaultReturn;
        });
        auto *link = RKCaptureAndRecordProcessHandler::captureRecordProcessHandler();
        link->reset();
        link->setConnectDelays(0, 0);
    }
    // The controller goes first, while the handler and the presenter it may still use are in
    // place.
    void TearDown() override
    {
        controller.reset();
        RKCaptureAndRecordProcessHandler::captureRecordProcessHandler()->reset();
        RKErrorHandler::sharedErrorHandler()->setPresenter(nullptr);
        qunsetenv("RAVIK_HELPER_PATH");
        if (mHadRuntime)
            qputenv("XDG_RUNTIME_DIR", mSavedRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    // Served means that the connection's file exists under the private runtime folder; nothing
    // connects to it.
    bool ownerNameServed() const
    {
        return QFileInfo::exists(mRuntime.filePath(QStringLiteral("ravik/") + kRavikOwnerConnectionName));
    }

    QTemporaryDir mRuntime;
    QByteArray mSavedRuntime;
    bool mHadRuntime = false;
    QStringList alerts;
    std::unique_ptr<RKAppController> controller;
};

} // namespace

TEST_F(LibraryLoad, ALibraryThatCouldNotBeOpenedEvenAfterARebuildIsReportedAndTheHelperKeepsItsCaptures)
{
    for (const auto result :
         {RKDatabaseBuilder::LoadResult::Failed, RKDatabaseBuilder::LoadResult::NewerVersion}) {
        // Cleared in each round, so the comparison below proves exactly one alert for each result.
        alerts.clear();
        controller = std::make_unique<RKAppController>(nullptr);
        controller->awakeFromNib();
        controller->dataDidLoad(result);
        // A failed load still finishes the launch; it only keeps the helper link from being set
        // up.
        EXPECT_EQ(controller->appLaunchStage(), RKAppController::kStageReady);
        EXPECT_EQ(alerts, QStringList{platform::localized(QStringLiteral("Database open error title"))});
        EXPECT_FALSE(ownerNameServed()) << "no link to a helper that would hand over captures";
    }
}

TEST_F(LibraryLoad, ALibraryThatLoadedStartsTheHelperWithoutAnAlert)
{
    controller = std::make_unique<RKAppController>(nullptr);
    controller->awakeFromNib();
    // A rebuilt library counts as loaded, so the user sees no alert and the owner name is served.
    controller->dataDidLoad(RKDatabaseBuilder::LoadResult::Rebuilt);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(ownerNameServed());
}
