// The preferences window offscreen: the pane it opens on, switching with its guards, hiding with a sheet
// around a capture, and the library's move up to the restart.
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Global Declarations/RKSystem.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKCapturingPane.h"
#include "Preferences/RKLibraryLocation.h"
#include "Preferences/RKPreferenceController.h"
#include "Preferences/RKPreferenceControllerDelegate.h"
#include "Preferences/RKPreferenceLayout.h"
#include "Preferences/RKRecordPane.h"
#include "Preferences/RKShortCutKeyTableViewController.h"
#include "Preferences/RKShortcutPane.h"
#include "Preferences/RKUserPreferences.h"
#include "UI/RKErrorHandler.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <iostream>

namespace {

// Takes the application's part: a restart is noted instead of carried out, so an empty list means
// that none was asked for.
class Restarts : public RKPreferenceControllerDelegate {
public:
    void restartWithLibrary(const QString &path) override { libraries.append(path); }
    QStringList libraries;
};

// Each test gets settings, a controller and presenters of its own. Alerts open no window: their
// titles go into `alerts`, and a question gets `answer` at once, which is the default button
// unless a test changes it.
class PreferenceWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The counter gives each test a domain with its own name, window1 for the first, so that
        // settings stored by one are not read by another.
        defaults = std::make_unique<platform::UserDefaults>(
            QStringLiteral("com.brightfold.Ravik.window%1").arg(++sCount));
        defaults->registerDefaults(RKUserPreferences::defaultPreferenceValues(*defaults));
        library = folder.path() + QStringLiteral("/Pictures/Ravik/RavikLibrary.libRavik");
        defaults->setObject(library, kPackageLocationKey);
        // `answer` is read when the presenter is called, not now, so a test can cancel first and
        // agree later.
        RKErrorHandler::sharedErrorHandler()->setPresenter([this](const RKErrorHandler::Alert &alert) {
            alerts.append(alert.title);
            return answer;
        });
        platform::setErrorPresenter(
            [this](const platform::ErrorReport &report) { alerts.append(report.title); });
        controller = std::make_unique<RKPreferenceController>(*defaults);
        controller->setAppController(&restarts);
    }
    void TearDown() override
    {
        // `restarts` is declared after `controller` and would be destroyed before it; the reset
        // ends the controller while its delegate and settings still exist. The presenters go next,
        // because they hold `this` and are registered outside the fixture.
        controller.reset();
        RKErrorHandler::sharedErrorHandler()->setPresenter({});
        platform::setErrorPresenter(nullptr);
    }
    // Goes through the toolbar's action, so a pane's guard can refuse the switch as it would for
    // the person.
    void click(const QString &pane) { controller->toolBarItem(pane)->trigger(); }

    static inline int sCount = 0;
    QTemporaryDir folder;
    QString library;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<RKPreferenceController> controller;
    Restarts restarts;
    QStringList alerts;
    int answer = RKErrorHandler::kDefaultReturn;
};

} // namespace

TEST_F(PreferenceWindow, OpensOnGeneralWhateverTheLastSessionLeftAndEveryPaneCanBeReached)
{
    // An earlier session ended on the Export Settings pane.
    defaults->setObject(kExportSettingsPane, kLastSelectedView);
    controller->showWindow();
    EXPECT_EQ(controller->activePane(), kGeneralPane);
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("General"));
    // The test can run on either kind of screen; the expected heights below follow from this
    // value.
    const bool hiRes = isMainScreenRetina();
    const struct {
        const QString &pane;
        int height;
        const char *title;
        int width = RKPreferenceLayout::kPaneWidth;
    } cases[] = {
        {kExportSettingsPane, RKPreferenceLayout::kExportPaneHeight, "Export Settings"},
        // Without a high-resolution screen the two scale-down rows are left out of their panes.
        {kCapturingPane, RKPreferenceLayout::kCapturingPaneHeight - (hiRes ? 0 : 26), "Capturing"},
        {kSharingPane, RKPreferenceLayout::kSharingPaneHeight, "Sharing",
         RKPreferenceLayout::kSharingPaneWidth},
        {kRecordSettingsPane, RKPreferenceLayout::kRecordPaneHeight - (hiRes ? 0 : 40), "Record Settings"},
        {kShortcutKeysPane, RKPreferenceLayout::kShortcutPaneHeight, "Shortcut Keys"},
        {kGeneralPane, RKPreferenceLayout::kGeneralPaneHeight, "General"},
    };
    // The window opens on General, so General stands last in the table and is then a real switch
    // like the others. The expected height is the pane's plus the toolbar's.
    for (const auto &c : cases) {
        click(c.pane);
        EXPECT_EQ(controller->activePane(), c.pane);
        EXPECT_TRUE(controller->toolBarItem(c.pane)->isChecked());
        EXPECT_EQ(controller->window()->windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(controller->window()->height(), c.height + RKPreferenceLayout::kToolBarHeight) << c.title;
        EXPECT_EQ(controller->window()->width(), c.width) << c.title;
    }
}

TEST_F(PreferenceWindow, AShortcutConflictKeepsItsPaneUntilTheNextAttempt)
{
    controller->showWindow();
    click(kShortcutKeysPane);
    // Set by hand, with no real clash of keys. The test never clears it, so getting away on the
    // second click is the window's own doing.
    controller->shortcutPane()->tableController()->setIsConflictingHotkeys(true);
    click(kGeneralPane);
    EXPECT_EQ(controller->activePane(), kShortcutKeysPane);
    // Triggering General may move the toolbar's mark, so a refused switch must leave the mark,
    // too, on the pane that stays.
    EXPECT_TRUE(controller->toolBarItem(kShortcutKeysPane)->isChecked());
    // The refusal happens once.
    click(kGeneralPane);
    EXPECT_EQ(controller->activePane(), kGeneralPane);
}

TEST_F(PreferenceWindow, ACaptureHidesTheWindowWithItsLibraryPanelAndBringsBothBack)
{
    controller->showWindow();
    controller->chooseExistingLibrary();
    // A QPointer turns null when its panel is deleted, so it can be looked at after the capture
    // whether the panel was hidden or destroyed.
    QPointer<QFileDialog> first = controller->libraryPanel();
    ASSERT_TRUE(first && first->isVisible());
    auto &center = platform::NotificationCenter::defaultCenter();
    // The checks follow at once, without running the event loop, so the window has to react within
    // `post`.
    center.post(PreferenceWindowDidHideNotification);
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_TRUE(!first || !first->isVisible());
    center.post(MainWindowDidUnHideNotificationForPreference);
    EXPECT_TRUE(controller->window()->isVisible());
    ASSERT_TRUE(controller->libraryPanel());
    EXPECT_NE(controller->libraryPanel(), first.data());
    EXPECT_EQ(controller->libraryPanel()->fileMode(), QFileDialog::Directory);
    controller->libraryPanel()->reject();

    // Hidden while closed, it stays closed.
    controller->window()->close();
    // Hide and show come as a pair; the window must remember that it was not open at the first, or
    // a capture would bring up a window the person had closed.
    center.post(PreferenceWindowDidHideNotification);
    center.post(MainWindowDidUnHideNotificationForPreference);
    EXPECT_FALSE(controller->window()->isVisible());
}

TEST_F(PreferenceWindow, ANewLibraryIsAPackageInTheChosenPlaceAndRestartsOnlyWhenConfirmed)
{
    controller->showWindow();
    const QString parent = folder.path() + QStringLiteral("/elsewhere");
    // A chosen name that already ends in .libRavik is the package itself; another name becomes a
    // folder with the package in it, so Plain gives Plain/Plain.libRavik.
    const struct {
        QString chosen;
        QString package;
    } cases[] = {
        {parent + QStringLiteral("/Name.libRavik"), parent + QStringLiteral("/Name.libRavik")},
        {parent + QStringLiteral("/Plain"), parent + QStringLiteral("/Plain/Plain.libRavik")},
    };
    for (const auto &c : cases) {
        restarts.libraries.clear();
        answer = RKErrorHandler::kAlternateReturn;
        controller->newLibraryPanelDidEnd(c.chosen);
        // Cancelled: the new package stays on disk, unused; the library in use is untouched.
        EXPECT_TRUE(QFileInfo(c.package).isDir()) << c.package.toStdString();
        EXPECT_TRUE(restarts.libraries.isEmpty());
        EXPECT_EQ(defaults->stringForKey(kPackageLocationKey), library);
        // The package's place is remembered even though the restart was cancelled.
        EXPECT_EQ(defaults->stringForKey(QStringLiteral("ChooseLibraryPath")), c.package);
        answer = RKErrorHandler::kDefaultReturn;
        // The same choice again, with the package already on disk from the first round: that must
        // not stand in the way of the restart.
        controller->newLibraryPanelDidEnd(c.chosen);
        EXPECT_EQ(restarts.libraries, QStringList{c.package});
        // The application stores it once its quit goes on.
        EXPECT_EQ(defaults->stringForKey(kPackageLocationKey), library);
    }
}

TEST_F(PreferenceWindow, ChoosingTheLibraryInUseOrNoLibraryChangesNothing)
{
    controller->showWindow();
    controller->chooseLibraryPanelDidEnd(library);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(restarts.libraries.isEmpty());
    // A folder that is no package, and a file, are refused with the alert.
    const QString plain = folder.path() + QStringLiteral("/plain");
    QDir().mkpath(plain);
    // This one has the right extension but is a file, while `plain` is a folder without the
    // extension: each lacks one half of what is asked of a package.
    QFile file(folder.path() + QStringLiteral("/file.libRavik"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const QString &path : {plain, file.fileName()}) {
        alerts.clear();
        controller->chooseLibraryPanelDidEnd(path);
        // Waits in the event loop, because the refusal need not have been shown when the call
        // returns.
        EXPECT_TRUE(testsupport::spinUntil([this] { return !alerts.isEmpty(); }));
        EXPECT_EQ(alerts, QStringList{QStringLiteral("Location not usable")}) << path.toStdString();
    }
    EXPECT_TRUE(restarts.libraries.isEmpty());
    // Another package: only "Restart Now" is offered, and it restarts.
    const QString other = folder.path() + QStringLiteral("/other.libRavik");
    // An empty folder with the extension is enough to be taken as a package.
    QDir().mkpath(other);
    alerts.clear();
    controller->chooseLibraryPanelDidEnd(other);
    // Looked at without waiting: the question is asked and answered within the call.
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Restart Ravik")});
    EXPECT_EQ(restarts.libraries, QStringList{other});
}

TEST_F(PreferenceWindow, TheLocationFieldShowsTheFoldersJoinedAndThePackagesName)
{
    // The slash at the front gives no empty first part.
    EXPECT_EQ(
        RKLibraryLocation::displayedLocation(QStringLiteral("/home/a/Pictures/Ravik/RavikLibrary.libRavik")),
        QString::fromUtf8("home ▸ a ▸ Pictures ▸ Ravik ▸ RavikLibrary.libRavik"));
    // The test stores no chosen path in this domain, so the start folder comes from the folder
    // passed in: its Pictures if there is one, else the folder itself.
    platform::UserDefaults empty(QStringLiteral("com.brightfold.Ravik.window.start"));
    QDir().mkpath(folder.path() + QStringLiteral("/Pictures"));
    EXPECT_EQ(RKLibraryLocation::startFolder(empty, QStringLiteral("ChooseLibraryPath"), folder.path()),
              folder.path() + QStringLiteral("/Pictures"));
    const QString bare = folder.path() + QStringLiteral("/bare");
    QDir().mkpath(bare);
    EXPECT_EQ(RKLibraryLocation::startFolder(empty, QStringLiteral("ChooseLibraryPath"), bare), bare);
}

namespace {

// The two scale-down check boxes and their panes' heights, as this process's screen has them.
QString scaleDownRows()
{
    platform::UserDefaults defaults(QStringLiteral("com.brightfold.Ravik.scaledown"));
    defaults.registerDefaults(RKUserPreferences::defaultPreferenceValues(defaults));
    RKPreferenceController controller(defaults);
    controller.showWindow();
    // isHidden asks whether the box itself is hidden; isVisible would also be false for a box
    // whose pane is not the one on show. A box that is missing counts as not shown.
    const auto shown = [](const QWidget *pane, const QString &text) {
        for (const QCheckBox *box : pane->findChildren<QCheckBox *>())
            if (box->text() == text)
                return !box->isHidden();
        return false;
    };
    // The flags come out as 0 or 1, giving the form the parent process compares: flag and height
    // for capturing, then the same for recording.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(shown(controller.capturingPane(), platform::localized(QStringLiteral("Pref_ScaleDownImage"))))
        .arg(controller.capturingPane()->height())
        .arg(shown(controller.recordPane(), platform::localized(QStringLiteral("Pref_ScaleDownVideo"))))
        .arg(controller.recordPane()->height());
}

// Runs while the program's globals are set up, so that this same program, started as a child,
// finds the name and runs the function. The word ROWS marks the line among whatever else the child
// prints.
const bool kScaleDownRowsRegistered =
    testsupport::registerChildProcess(QStringLiteral("scale-down-rows"), [] {
        std::cout << "ROWS " << scaleDownRows().toStdString() << std::endl;
        return 0;
    });

} // namespace

TEST_F(PreferenceWindow, TheScaleDownBoxesShowOnlyOnAHighResolutionScreen)
{
    const struct {
        const char *scale;
        QString rows;
    } cases[] = {
        {"1", QStringLiteral("0 %1 0 %2")
                  .arg(RKPreferenceLayout::kCapturingPaneHeight - 26)
                  .arg(RKPreferenceLayout::kRecordPaneHeight - 40)},
        {"2", QStringLiteral("1 %1 1 %2")
                  .arg(RKPreferenceLayout::kCapturingPaneHeight)
                  .arg(RKPreferenceLayout::kRecordPaneHeight)},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.scale);
        // Qt takes the scale factor from the environment when the application starts, so each
        // scale needs a process of its own.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(entry.scale));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Points the child's settings at the test's folder.
        environment.insert(QStringLiteral("RAVIK_DEFAULTS_DIR"), folder.path());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    testsupport::childProcessArguments(QStringLiteral("scale-down-rows")));
        ASSERT_TRUE(child.waitForFinished(30000));
        const QByteArray said = child.readAllStandardOutput();
        // ROWS and its blank are five characters, hence at + 5 below; trimming then drops the
        // line's end.
        const qsizetype at = said.indexOf("ROWS ");
        ASSERT_GE(at, 0) << said.data();
        EXPECT_EQ(QString::fromUtf8(said.mid(at + 5)).trimmed(), entry.rows);
    }
}

// The way to the page on removing the computer-audio device: a question first, the page only after OK.
TEST_F(PreferenceWindow, TheUninstallDriverButtonAsksAndThenOpensThePageOnRemovingTheDevice)
{
    // The question the person cancels has an opener of its own, so that a page it opened shows apart.
    QList<QUrl> openedAfterCancel;
    controller->setURLOpener([&](const QUrl &url) { openedAfterCancel.append(url); });
    QList<QUrl> opened;
    controller->showWindow();
    click(kRecordSettingsPane);
    QPushButton *button = controller->recordPane()->uninstallDriverButton();
    ASSERT_TRUE(button && button->isVisible());
    // Without the scale-down row, which takes 40, the button sits 40 further up.
    EXPECT_EQ(button->geometry(),
              RKPreferenceLayout::kUninstallDriverButton.translated(0, isMainScreenRetina() ? 0 : -40));
    answer = RKErrorHandler::kAlternateReturn;
    button->click();
    EXPECT_EQ(alerts, QStringList{platform::localized(QStringLiteral("UninstallDriverTitle"))});
    EXPECT_TRUE(openedAfterCancel.isEmpty());
    answer = RKErrorHandler::kDefaultReturn;
    controller->setURLOpener([&](const QUrl &url) { opened.append(url); });
    button->click();
    // The page opens after a delay, so the test runs the event loop for up to five seconds.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !opened.isEmpty(); }, 5000));
    // A page the cancelled question opened would have come first: it opens after the same delay.
    EXPECT_TRUE(openedAfterCancel.isEmpty());
    EXPECT_TRUE(opened.first().toLocalFile().endsWith(QStringLiteral("Help/RemoveComputerAudio.html")))
        << opened.first().toString().toStdString();
    EXPECT_TRUE(QFileInfo::exists(opened.first().toLocalFile()));
}
