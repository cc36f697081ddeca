// The preferences window as a person reaches it: from the helper's tray item, with both real programs on
// an X server of the test's own, a tray on it, and a library, settings and autostart folder of the test's.
#include "Library/RKDatabaseBuilder.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Preferences/RKPreferenceLayout.h"
#include "support/KeyboardPresser.h"
#include "support/ProgramSession.h"
#include "support/TestSupport.h"
#include "support/TrayHost.h"
#include "support/WindowReady.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

namespace L = RKPreferenceLayout;

const QString kRavikId = QStringLiteral("com.brightfold.Ravik");
constexpr uint32_t kShiftKey = 0xffe1, kControlKey = 0xffe3, kSuperKey = 0xffeb, kUpKey = 0xff52,
                   kReturnKey = 0xff0d;

class PreferencesProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.isValid());
        mServer = testsupport::XvfbServer::start({QSize(1280, 800), true});
        ASSERT_TRUE(mServer);
        ASSERT_TRUE(mServer->startWindowManager());
        mTray = testsupport::TrayHost::start(mServer->displayName());
        ASSERT_TRUE(mTray);
        for (const char *sub : {"run", "settings", "home", "config", "newplace"})
            ASSERT_TRUE(QDir(mFolder.path()).mkpath(QString::fromLatin1(sub)));
        QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        mLibrary = path("home") + QStringLiteral("/Pictures/Ravik/RavikLibrary.libRavik");
        mSavedDefaultsFolder = qgetenv("RAVIK_DEFAULTS_DIR");
        qputenv("RAVIK_DEFAULTS_DIR", path("settings").toUtf8());
        {
            platform::UserDefaults defaults(kRavikId);
            defaults.setObject(mLibrary, kPackageLocationKey);
            defaults.setObject(QFileInfo(mLibrary).path(), kDownloadLocationKey);
            defaults.setObject(path("newplace"), QStringLiteral("CreateLibrarypath"));
            // This version's licence was agreed to.
            defaults.setObject(
                platform::Bundle::mainBundle().objectForInfoDictionaryKey(platform::kBundleShortVersionKey),
                QStringLiteral("LastActiveVersion"));
            // Asked nothing at the quit, and no flash or sound in the way of the captures.
            defaults.setObject(true, QStringLiteral("HelperWarningMessageShown"));
            for (const char *key : {"ShowFlashLight", "PlayClickSound", "CaptureMousePointer"})
                defaults.setObject(0, QString::fromLatin1(key));
            ASSERT_TRUE(defaults.synchronize());
        }
        mEnvironment = testsupport::sessionEnvironment(mServer->displayName(), path("run"), path("settings"),
                                                       path("home"));
        // The login items are the test's own; the tray is the X one above.
        mEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        mEnvironment.insert(QStringLiteral("XDG_CONFIG_DIRS"), path("config") + QStringLiteral("/none"));
        mEnvironment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        mSymbols = xcb_key_symbols_alloc(mServer->connection());
    }

    void TearDown() override
    {
        testsupport::killSessionPrograms(path("run"));
        for (QProcess *process : mProcesses) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
        if (mSymbols)
            xcb_key_symbols_free(mSymbols);

        mTray.reset();
        qputenv("RAVIK_DEFAULTS_DIR", mSavedDefaultsFolder);
        RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    }

    QString path(const char *sub) const { return QDir(mFolder.path()).filePath(QString::fromLatin1(sub)); }

    QList<platform::RunningProcess> sessionProcesses(const QString &name) const
    {
        return testsupport::sessionProcesses(name, path("run"));
    }

    QProcess *startRavik(const QStringList &arguments = {})
    {
        auto *process = new QProcess;
        mProcesses.push_back(process);
        process->setProcessEnvironment(mEnvironment);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    QByteArray logOf(QProcess *process)
    {
        mLog += process->readAllStandardError();
        return mLog.right(3000);
    }

    // Where the window of that title shows its inside, in root pixels; nothing while there is none.
    std::optional<QPoint> windowNamed(const QString &title) const
    {
        QProcess info;
        info.setProcessEnvironment(mEnvironment);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title});
        if (!info.waitForFinished(10000) || info.exitCode() != 0)
            return std::nullopt;
        int x = -1;
        int y = -1;
        for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("Absolute upper-left X:")))
                x = line.section(QLatin1Char(':'), 1).trimmed().toInt();
            else if (line.contains(QStringLiteral("Absolute upper-left Y:")))
                y = line.section(QLatin1Char(':'), 1).trimmed().toInt();
            else if (line.contains(QStringLiteral("Map State:")) &&
                     !line.contains(QStringLiteral("IsViewable")))
                return std::nullopt;
        }
        if (x < 0 || y < 0)
            return std::nullopt;
        return QPoint(x, y);
    }

    void click(QPoint point, int button = 1)
    {
        mServer->movePointer(point);
        mServer->pressButton(button, true);
        mServer->pressButton(button, false);
        mServer->sync();
    }

    void press(std::initializer_list<uint32_t> keysyms)
    {
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), keysyms));
    }

    // Whether this test's own client can take the combination: it cannot while another client holds it.
    bool canGrab(uint32_t keysym, uint16_t modifiers)
    {
        xcb_connection_t *c = mServer->connection();
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(mSymbols, keysym);
        if (!codes || !codes[0])
            return false;
        const xcb_keycode_t code = codes[0];
        free(codes);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_generic_error_t *error = xcb_request_check(
            c, xcb_grab_key_checked(c, 1, root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            free(error);
            return false;
        }
        xcb_ungrab_key(c, code, root, modifiers);
        xcb_flush(c);
        return true;
    }

    // Both programs up, the helper linked and its item in the tray.
    QProcess *startBoth(const QStringList &arguments = {})
    {
        QProcess *ravik = startRavik(arguments);
        EXPECT_TRUE(
            testsupport::spinUntil([&] { return logOf(ravik).contains("linked to the helper"); }, 60000))
            << mLog.right(3000).data();
        EXPECT_TRUE(testsupport::spinUntil([&] { return mTray->firstIconShown(); }, 30000));
        return ravik;
    }

    // The tray item's menu, opened with the right button once the item is there, and its "Preferences…"
    // chosen with the keys once the menu has them: it is the fifth enabled item from the bottom (Quit,
    // Import Files, Check for Updates, About, Preferences). Where the window shows its inside once it
    // takes input.
    QPoint openPreferencesFromTheTray()
    {
        const QString display = mServer->displayName();
        EXPECT_TRUE(testsupport::spinUntil([&] { return mTray->firstIconShown(); }, 30000));
        click(mTray->firstIconCentre(), 3);
        EXPECT_NE(testsupport::waitForReadyMenu(display, QStringLiteral("RavikHelper")).id, 0u)
            << mLog.right(3000).data();
        for (int i = 0; i < 5; ++i)
            press({kUpKey});
        press({kReturnKey});
        EXPECT_NE(testsupport::waitForReadyWindow(display, QStringLiteral("General"), QString()).id, 0u)
            << mLog.right(3000).data();
        return windowNamed(QStringLiteral("General")).value_or(QPoint());
    }

    QStringList packagesIn(const QString &library) const
    {
        QStringList packages;
        QDirIterator it(library + QStringLiteral("/Images"), {QStringLiteral("*.ravik")}, QDir::Dirs);
        while (it.hasNext())
            packages.append(it.next());
        return packages;
    }

    bool terminateRavik(int timeoutMs)
    {
        return testsupport::terminateSessionProgram(QStringLiteral("Ravik"), path("run"), timeoutMs);
    }

    // Opened again, the library has one row for every package it holds, and this many.
    void expectLibraryHolds(const QString &library, int documents)
    {
        EXPECT_EQ(packagesIn(library).size(), documents) << library.toStdString();
        RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
        RKDatabaseBuilder builder(path("home"));
        ASSERT_EQ(builder.loadLibraryAtPath(library), RKDatabaseBuilder::LoadResult::Opened);
        auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
        EXPECT_EQ(organizer->numberOfDocumentsFromCollectionForKey(organizer->defaultCollectionKey()),
                  documents)
            << library.toStdString();
    }

    QTemporaryDir mFolder;
    std::unique_ptr<testsupport::XvfbServer> mServer;
    std::unique_ptr<testsupport::TrayHost> mTray;
    QString mLibrary;
    QProcessEnvironment mEnvironment;
    std::vector<QProcess *> mProcesses;
    QByteArray mSavedDefaultsFolder;
    QByteArray mLog;
    xcb_key_symbols_t *mSymbols = nullptr;
};

} // namespace

TEST_F(PreferencesProgram, AFullScreenHotKeyRecordedInThePreferencesIsTheHelpersAtOnce)
{
    QProcess *ravik = startBoth();
    const uint16_t shiftSuper = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;
    const uint16_t controlSuper = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4;
    ASSERT_FALSE(canGrab('3', shiftSuper));
    const QPoint window = openPreferencesFromTheTray();
    click(window + L::toolButtonCentre(5));
    // The pane laid out and taking input.
    ASSERT_NE(
        testsupport::waitForReadyWindow(mServer->displayName(), QStringLiteral("Shortcut Keys"), QString())
            .id,
        0u)
        << logOf(ravik).data();

    // The full-screen row, and Return to record once the window manager has passed the click on: the
    // helper gives its keys back meanwhile.
    click(window + L::shortcutRowCentre(1));
    ASSERT_TRUE(testsupport::waitUntilPointerIsFree(mServer->displayName()));
    press({kReturnKey});
    ASSERT_TRUE(testsupport::spinUntil([&] { return canGrab('3', shiftSuper); }, 30000))
        << logOf(ravik).data();
    press({kControlKey, kSuperKey, '5'});
    // The probe holds the key for a moment itself, and a helper that asks for it in that moment finds it
    // taken: the probe is made only every quarter second, so that it rarely meets the helper's own grab.
    QElapsedTimer sinceProbe;
    sinceProbe.start();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            if (sinceProbe.elapsed() < 250)
                return false;
            sinceProbe.restart();
            return !canGrab('5', controlSuper);
        },
        20000))
        << logOf(ravik).data();
    EXPECT_TRUE(canGrab('3', shiftSuper));
    {
        platform::UserDefaults defaults(kRavikId);
        const QVariantMap entry = defaults.dictionaryForKey(QStringLiteral("HotKeysValues"))
                                      .value(QStringLiteral("Fullscreen Capture"))
                                      .toMap();
        EXPECT_EQ(entry.value(QStringLiteral("ShortCut")).toLongLong(), 23);
        EXPECT_EQ(entry.value(QStringLiteral("Modifier")).toLongLong(), 0x140000);
    }

    // The old key no longer captures; the new one does.
    press({kShiftKey, kSuperKey, '3'});
    press({kControlKey, kSuperKey, '5'});
    ASSERT_TRUE(testsupport::spinUntil([&] { return !packagesIn(mLibrary).isEmpty(); }, 30000))
        << logOf(ravik).data();
    ASSERT_TRUE(terminateRavik(60000));
    expectLibraryHolds(mLibrary, 1);
}

TEST_F(PreferencesProgram, TheLoginItemIsWrittenAndANewLibraryIsOpenedAfterTheRestartWithNothingLost)
{
    const QString picture = path("handed.png");
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    QProcess *ravik = startBoth({picture});
    ASSERT_TRUE(testsupport::spinUntil([&] { return packagesIn(mLibrary).size() == 1; }, 60000))
        << logOf(ravik).data();
    const QPoint window = openPreferencesFromTheTray();
    // The imported picture's document may come forward after it: the window is brought up by its title.
    click(window + QPoint(200, -8));

    const QString entry = path("config") + QStringLiteral("/autostart/ravik-helper.desktop");
    // On its box: a check box takes clicks on its box and its text only.
    click(window + L::inPane(L::kLaunchHelperAtLoginCheckBox.topLeft() + QPoint(8, L::kCheckBoxHeight / 2)));
    ASSERT_TRUE(testsupport::spinUntil([&] { return QFileInfo::exists(entry); }, 20000));
    QFile autostart(entry);
    ASSERT_TRUE(autostart.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(autostart.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Name=RavikHelper")));
    EXPECT_TRUE(text.contains(QFileInfo(QStringLiteral(RAVIK_APPLICATION_PROGRAM)).absolutePath() +
                              QStringLiteral("/RavikHelper")))
        << text.toStdString();

    // A new library in the folder the panel starts in, and the restart confirmed.
    const qint64 before = sessionProcesses(QStringLiteral("Ravik")).value(0).processId;
    click(window + L::inPane(L::kNewLibraryButton.center()));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return windowNamed(QStringLiteral("New Library…")).has_value(); }, 20000));
    press({'m'});
    press({'o'});
    press({'v'});
    press({'e'});
    press({'d'});
    press({kReturnKey});
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return windowNamed(QStringLiteral("Restart Ravik")).has_value(); }, 20000))
        << logOf(ravik).data();
    press({kReturnKey});
    const QString moved = path("newplace") + QStringLiteral("/moved.libRavik");
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            const auto running = sessionProcesses(QStringLiteral("Ravik"));
            return running.size() == 1 && running.first().processId != before &&
                   QFileInfo::exists(RKDatabaseBuilder::databasePath(moved));
        },
        60000))
        << logOf(ravik).data() << sessionProcesses(QStringLiteral("Ravik")).size() << " running, package "
        << QFileInfo::exists(moved) << ", first ended " << (ravik->state() == QProcess::NotRunning);
    {
        platform::UserDefaults defaults(kRavikId);
        EXPECT_EQ(defaults.stringForKey(kPackageLocationKey), moved);
    }
    // What comes next goes into the new library.
    QProcess *second = startRavik({picture});
    ASSERT_TRUE(second->waitForFinished(30000)) << second->readAllStandardError().right(3000).data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return packagesIn(moved).size() == 1; }, 60000));
    ASSERT_TRUE(terminateRavik(60000));
    expectLibraryHolds(mLibrary, 1);
    expectLibraryHolds(moved, 1);
}
