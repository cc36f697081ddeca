// The preferences window offscreen: the pane it opens on, switching with its guards, hiding with a sheet
// around a capture, and the library's move up to the restart.
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKLibraryLocation.h"
#include "Preferences/RKPreferenceController.h"
#include "Preferences/RKPreferenceControllerDelegate.h"
#include "Preferences/RKPreferenceLayout.h"
#include "Preferences/RKShortCutKeyTableViewController.h"
#include "Preferences/RKShortcutPane.h"
#include "Preferences/RKUserPreferences.h"
#include "UI/RKErrorHandler.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Restarts : public RKPreferenceControllerDelegate {
public:
    void restartWithLibrary(const QString &path) override { libraries.append(path); }
    QStringList libraries;
};

class PreferenceWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        defaults = std::make_unique<platform::UserDefaults>(
            QStringLiteral("com.brightfold.Ravik.window%1").arg(++sCount));
        defaults->registerDefaults(RKUserPreferences::defaultPreferenceValues(*defaults));
        library = folder.path() + QStringLiteral("/Pictures/Ravik/RavikLibrary.libRavik");
        defaults->setObject(library, kPackageLocationKey);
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
        controller.reset();
        RKErrorHandler::sharedErrorHandler()->setPresenter({});
        platform::setErrorPresenter(nullptr);
    }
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
    const struct {
        const QString &pane;
        int height;
        const char *title;
    } cases[] = {
        {kExportSettingsPane, RKPreferenceLayout::kExportPaneHeight, "Export Settings"},
        {kCapturingPane, RKPreferenceLayout::kCapturingPaneHeight, "Capturing"},
        {kSharingPane, RKPreferenceLayout::kSharingPaneHeight, "Sharing"},
        {kRecordSettingsPane, RKPreferenceLayout::kRecordPaneHeight, "Record Settings"},
        {kShortcutKeysPane, RKPreferenceLayout::kShortcutPaneHeight, "Shortcut Keys"},
        {kGeneralPane, RKPreferenceLayout::kGeneralPaneHeight, "General"},
    };
    for (const auto &c : cases) {
        click(c.pane);
        EXPECT_EQ(controller->activePane(), c.pane);
        EXPECT_TRUE(controller->toolBarItem(c.pane)->isChecked());
        EXPECT_EQ(controller->window()->windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(controller->window()->height(), c.height + RKPreferenceLayout::kToolBarHeight) << c.title;
        EXPECT_EQ(controller->window()->width(), RKPreferenceLayout::kPaneWidth);
    }
}

TEST_F(PreferenceWindow, AShortcutConflictKeepsItsPaneUntilTheNextAttempt)
{
    controller->showWindow();
    click(kShortcutKeysPane);
    controller->shortcutPane()->tableController()->setIsConflictingHotkeys(true);
    click(kGeneralPane);
    EXPECT_EQ(controller->activePane(), kShortcutKeysPane);
    EXPECT_TRUE(controller->toolBarItem(kShortcutKeysPane)->isChecked());
    // The refusal happens once.
    click(kGeneralPane);
    EXPECT_EQ(controller->activePane(), kGeneralPane);
}

TEST_F(PreferenceWindow, ACaptureHidesTheWindowWithItsLibraryPanelAndBringsBothBack)
{
    controller->showWindow();
    controller->chooseExistingLibrary();
    QPointer<QFileDialog> first = controller->libraryPanel();
    ASSERT_TRUE(first && first->isVisible());
    auto &center = platform::NotificationCenter::defaultCenter();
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
    center.post(PreferenceWindowDidHideNotification);
    center.post(MainWindowDidUnHideNotificationForPreference);
    EXPECT_FALSE(controller->window()->isVisible());
}

TEST_F(PreferenceWindow, ANewLibraryIsAPackageInTheChosenPlaceAndRestartsOnlyWhenConfirmed)
{
    controller->showWindow();
    const QString parent = folder.path() + QStringLiteral("/elsewhere");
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
        EXPECT_EQ(defaults->stringForKey(QStringLiteral("ChooseLibraryPath")), c.package);
        answer = RKErrorHandler::kDefaultReturn;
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
    QFile file(folder.path() + QStringLiteral("/file.libRavik"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const QString &path : {plain, file.fileName()}) {
        alerts.clear();
        controller->chooseLibraryPanelDidEnd(path);
        EXPECT_TRUE(testsupport::spinUntil([this] { return !alerts.isEmpty(); }));
        EXPECT_EQ(alerts, QStringList{QStringLiteral("Location not usable")}) << path.toStdString();
    }
    EXPECT_TRUE(restarts.libraries.isEmpty());
    // Another package: only "Restart Now" is offered, and it restarts.
    const QString other = folder.path() + QStringLiteral("/other.libRavik");
    QDir().mkpath(other);
    alerts.clear();
    controller->chooseLibraryPanelDidEnd(other);
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Restart Ravik")});
    EXPECT_EQ(restarts.libraries, QStringList{other});
}

TEST_F(PreferenceWindow, TheLocationFieldShowsTheFoldersJoinedAndThePackagesName)
{
    EXPECT_EQ(
        RKLibraryLocation::displayedLocation(QStringLiteral("/home/a/Pictures/Ravik/RavikLibrary.libRavik")),
        QString::fromUtf8("home ▸ a ▸ Pictures ▸ Ravik ▸ RavikLibrary.libRavik"));
    platform::UserDefaults empty(QStringLiteral("com.brightfold.Ravik.window.start"));
    QDir().mkpath(folder.path() + QStringLiteral("/Pictures"));
    EXPECT_EQ(RKLibraryLocation::startFolder(empty, QStringLiteral("ChooseLibraryPath"), folder.path()),
              folder.path() + QStringLiteral("/Pictures"));
    const QString bare = folder.path() + QStringLiteral("/bare");
    QDir().mkpath(bare);
    EXPECT_EQ(RKLibraryLocation::startFolder(empty, QStringLiteral("ChooseLibraryPath"), bare), bare);
}
