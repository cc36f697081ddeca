// Captures as a person takes them with both real programs running, checked where they must end up: the
// pixels of the screen, the library, and the helper that serves the hot keys.
#include "Application Controller/RavikProgramFixture.h"
#include "Library/RKDatabaseBuilder.h"
#include "Platform/WindowServer/WindowReadyMark.h"
#include "support/KeyboardPresser.h"
#include "support/MountNamespace.h"
#include "support/NotificationBus.h"
#include "support/TrayHost.h"
#include "support/UserInput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>
#include <string_view>

using namespace ravikprogram;

namespace {

constexpr QPoint kHolderMenuAt(700, 220);

// Opens its menu where it was clicked and closes it on the next one: Qt's open menu holds the
// keyboard and the pointer.
class MenuOnRelease : public QObject {
public:
    explicit MenuOnRelease(QMenu *menu) : mMenu(menu) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && !mMenu->isVisible())
            mMenu->popup(kHolderMenuAt);
        return QObject::eventFilter(watched, event);
    }

private:
    QMenu *mMenu;
};

// Another program: a window whose click opens a menu of four items away from the pointer. It prints
// the menu's frame once the menu is on the screen, and "CLOSED" when it has gone.
int holdAMenuOpen()
{
    platform::markWindowsReadyForInput();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Menu holder"));
    window.setGeometry(100, 100, 400, 300);
    QMenu menu;
    for (const char *text : {"New Sheet", "Open Recent", "Print Preview", "Close All"})
        menu.addAction(QString::fromLatin1(text));
    MenuOnRelease opener(&menu);
    window.installEventFilter(&opener);
    bool told = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool shown = menu.isVisible() && menu.windowHandle() && menu.windowHandle()->isExposed();
        if (shown && !told) {
            const QRect frame = menu.geometry();
            std::printf("MENU %d %d %d %d\n", frame.x(), frame.y(), frame.width(), frame.height());
            told = true;
        } else if (told && !menu.isVisible()) {
            std::printf("CLOSED\n");
            told = false;
        }
        std::fflush(stdout);
    });
    poll.start(20);
    window.show();
    QTimer::singleShot(120000, [] { QCoreApplication::exit(2); });
    return QCoreApplication::exec();
}

const bool registered = testsupport::registerChildProcess(QStringLiteral("menu-holder"), holdAMenuOpen);

constexpr uint32_t kShiftKey = 0xffe1, kSuperKey = 0xffeb;
constexpr int kReturnKeyCode = 36; // of the evdev keyboard
constexpr int kPatternSeed = 11;
const QString kImportFiles = QStringLiteral("Import Files");

class CapturesKept : public RavikSession {
protected:
    // The main application linked to its helper over a desktop whose every pixel differs from its
    // neighbours; no flash or sound, and the pointer drawn into captures as asked.
    void startOverThePattern(bool withPointer, bool withDesktop = true, const QStringList &wrapper = {})
    {
        {
            platform::UserDefaults defaults(kRavikId);
            for (const char *key : {"ShowFlashLight", "PlayClickSound"})
                if (!mWithFlashAndClick)
                    defaults.setObject(0, QString::fromLatin1(key));
            defaults.setObject(withPointer ? 1 : 0, QStringLiteral("CaptureMousePointer"));
            ASSERT_TRUE(defaults.synchronize());
        }
        testsupport::XvfbServer::Window desktop;
        desktop.rect = QRect(0, 0, kScreenWidth, kScreenHeight);
        desktop.pixel = [](int x, int y) { return testsupport::patternPixel(x, y, kPatternSeed); };
        desktop.overrideRedirect = true;
        if (withDesktop) {
            mDesktop = mServer->createWindow(desktop);
            ASSERT_NE(mDesktop, 0u);
        }
        const QString program = QStringLiteral(RAVIK_APPLICATION_PROGRAM);
        mRavik = wrapper.isEmpty() ? start(program, {}, mEnvironment, QProcess::SeparateChannels)
                                   : start(wrapper.first(), wrapper.mid(1) << program, mEnvironment,
                                           QProcess::SeparateChannels);
        ASSERT_TRUE(
            testsupport::spinUntil([&] { return logSoFar().contains("linked to the helper"); }, 60000))
            << logSoFar().data();
    }

    // Runs the main application (and so its helper) in a mount namespace of its own, where the library's
    // images folder is what the mount commands make of it ("$1" is the folder); empty when this machine
    // gives a test no such namespace.
    QStringList inAMountNamespace(const QString &mounts) const
    {
        return testsupport::inAMountNamespace(mounts, imagesFolder());
    }

    QString imagesFolder() const { return mLibrary + QStringLiteral("/Images"); }

    // The folder as the main application sees it from inside its mount namespace.
    QString seenByRavik(const QString &folder) const
    {
        const auto running = sessionProcesses(QStringLiteral("Ravik"));
        return running.size() == 1
                   ? QStringLiteral("/proc/%1/root%2").arg(running.first().processId).arg(folder)
                   : QString();
    }

    // The pictures kept outside the library, in the pictures folder of the test's home.
    QStringList keptPictures() const
    {
        return QDir(path("home") + QStringLiteral("/Pictures"))
            .entryList({QStringLiteral("*.png")}, QDir::Files);
    }

    QByteArray logSoFar() { return (mLog += mRavik->readAllStandardError()).right(4000); }

    // Shift-Super and the key, pressed once the helper holds that hot key.
    void pressTheHotKeyOnceItIsHeld(uint32_t key)
    {
        const QString display = mServer->displayName();
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                return testsupport::keyIsGrabbed(display, {kShiftKey, kSuperKey, key});
            },
            60000))
            << logSoFar().data();
        ASSERT_TRUE(testsupport::pressKeys(display, {kShiftKey, kSuperKey, key}));
    }

    // A window other than the desktop and the main window covering the whole screen: the capture overlay.
    bool overlayIsUp() const
    {
        const uint32_t mainWindow = ravikWindowId();
        for (const auto &[id, frame] : mServer->viewableTopLevelWindows())
            if (id != mDesktop && id != mainWindow &&
                frame.contains(QRect(0, 0, kScreenWidth, kScreenHeight)))
                return true;
        return false;
    }

    // The helper's area overlay once it holds the keys and the pointer (its ready mark).
    bool overlayTakesInput() const
    {
        return testsupport::waitForReadyMenu(mServer->displayName(), QStringLiteral("RavikHelper")).id != 0 &&
               overlayIsUp();
    }

    // The picture of the only image package, once it is there.
    QImage capturedPicture(int timeoutMs)
    {
        QImage picture;
        testsupport::spinUntil(
            [&] {
                const QStringList packages = imagePackages();
                if (packages.size() != 1)
                    return false;
                QDirIterator it(packages.first() + QStringLiteral("/Original"), QDir::Files);
                while (it.hasNext() && picture.isNull())
                    picture = QImage(it.next());
                return !picture.isNull();
            },
            timeoutMs);
        return picture;
    }

    // The area hot key, an area dragged out and Return, with the pointer where the person left it: the
    // picture must be the screen's own pixels, every one.
    void expectAreaCaptureOfThePattern(bool withPointer, QPoint pointerAtReturn)
    {
        const QRect area(QPoint(100, 120), QSize(300, 210));
        ASSERT_NO_FATAL_FAILURE(startOverThePattern(withPointer));
        ASSERT_TRUE(pressHotKey({kShiftKey, kSuperKey, '4'}));
        ASSERT_TRUE(overlayTakesInput()) << logSoFar().data();
        testsupport::dragPointer(*mServer, area.topLeft(), area.bottomRight() + QPoint(1, 1));
        ASSERT_TRUE(areaIsShown(area.center(), QPoint(600, 600)));
        // The crosshair follows the pointer: with the pointer inside, its lines would cross the area.
        mServer->movePointer(pointerAtReturn);
        mServer->sync();
        mServer->pressKey(kReturnKeyCode, true);
        mServer->pressKey(kReturnKeyCode, false);
        mServer->sync();
        ASSERT_TRUE(testsupport::spinUntil([this] { return !imagePackages().isEmpty(); }, 60000))
            << logSoFar().data();
        const QImage picture = capturedPicture(30000);
        ASSERT_EQ(picture.size(), area.size()) << logSoFar().data();
        expectThePatternOf(area, picture);
    }

    // The picture holds the pattern's pixels of the area, every one.
    static void expectThePatternOf(const QRect &area, const QImage &picture)
    {
        ASSERT_EQ(picture.size(), area.size());
        int differing = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if ((picture.pixel(x, y) & 0xffffff) !=
                        (testsupport::patternPixel(area.x() + x, area.y() + y, kPatternSeed) & 0xffffff) &&
                    differing++ == 0)
                    first = QPoint(x, y);
        EXPECT_EQ(differing, 0) << "the first at " << first.x() << "," << first.y();
    }

    // Whether the overlay has the area: it shows the area clear and dims the rest.
    bool areaIsShown(QPoint inside, QPoint outside) const
    {
        return testsupport::spinUntil(
            [&] {
                const QImage screen = platform::WindowServer::connect(mServer->displayName())
                                          ->displayImage(QRectF(0, 0, kScreenWidth, kScreenHeight));
                const auto clear = [&](QPoint p) {
                    return (screen.pixel(p) & 0xffffff) ==
                           (testsupport::patternPixel(p.x(), p.y(), kPatternSeed) & 0xffffff);
                };
                return clear(inside) && !clear(outside);
            },
            30000);
    }

    // Whether the window is mapped and on the screen, as xwininfo says.
    bool isViewable(uint32_t window) const
    {
        QProcess info;
        info.setProcessEnvironment(mEnvironment);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
        return info.waitForFinished(10000) && info.readAllStandardOutput().contains("Map State: IsViewable");
    }

    // The main application over the pattern with the library's images folder made what the mounts make of
    // it; the full-screen hot key's capture must end in the pictures folder alone, the user told so in an
    // alert over the main window, which is up (whether a notification service runs or not).
    void expectTheCaptureKeptOutsideTheLibrary(const char *mounts, bool notificationService = true)
    {
        const QStringList wrapper = inAMountNamespace(QString::fromLatin1(mounts));
        if (wrapper.isEmpty())
            GTEST_SKIP() << "this machine gives a test no mount namespace of its own";
        testsupport::NotificationBus bus;
        testsupport::PrivateSessionBus bare;
        ASSERT_TRUE(bus.serves());
        mEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                            notificationService ? bus.address() : bare.address());
        ASSERT_NO_FATAL_FAILURE(startOverThePattern(false, true, wrapper));
        const QString images = seenByRavik(imagesFolder());
        ASSERT_FALSE(images.isEmpty());

        const QString told = QStringLiteral("The capture was saved outside the library");
        ASSERT_TRUE(pressHotKey({kShiftKey, kSuperKey, '3'}));
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return !keptPictures().isEmpty() && windowNamedIsShown(told); }, 60000))
            << logSoFar().data();
        EXPECT_FALSE(bus.wasToldOf(told)) << "a notice instead of the alert, with the window up";
        for (const QString &name : keptPictures()) {
            const QString kept = path("home") + QStringLiteral("/Pictures/") + name;
            EXPECT_EQ(QImage(kept).size(), QSize(kScreenWidth, kScreenHeight)) << name.toStdString();
            for (const auto &notice : bus.notifications().notices()) {
                if (notice.title == told) {
                    EXPECT_TRUE(notice.text.contains(kept)) << notice.text.toStdString();
                }
            }
        }
        const auto left = [&] {
            return QDir(images).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        };
        EXPECT_TRUE(testsupport::spinUntil([&] { return left().isEmpty(); }, 10000))
            << left().join(u' ').toStdString();
        // The library's own alert of a failed save does not come too: the capture's says what happened.
        for (const QString &title :
             {QStringLiteral("The document was not saved"), QStringLiteral("The disk is full")})
            EXPECT_FALSE(bus.wasToldOf(title) || windowNamedIsShown(title)) << title.toStdString();
        ASSERT_TRUE(terminateRavik(60000)) << logSoFar().data();
        // No row stands for the capture.
        RKDatabaseBuilder builder(path("home"));
        ASSERT_EQ(builder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
        auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
        EXPECT_EQ(organizer->numberOfDocumentsFromCollectionForKey(organizer->defaultCollectionKey()), 0);
    }

    // The tray item's menu, opened with the right button as a person does, at that point of the item
    // from its centre.
    void openTheTrayMenu(const testsupport::TrayHost &tray, QPoint fromCentre = QPoint())
    {
        const QString display = mServer->displayName();
        ASSERT_TRUE(testsupport::spinUntil([&] { return tray.firstIconShown(); }, 30000))
            << logSoFar().data();
        testsupport::movePointerTo(display, tray.firstIconCentre() + fromCentre);
        testsupport::pressPointerButton(display, 3, true);
        testsupport::pressPointerButton(display, 3, false);
        ASSERT_TRUE(testsupport::waitForReadyMenu(display, QStringLiteral("RavikHelper")).id != 0)
            << logSoFar().data();
    }

    // Both programs with a tray for the helper's icon, and its Import Files item chosen with the keys (the
    // item above the last one, Quit): answers once the dialog is up.
    void chooseImportFilesFromTheTray(std::unique_ptr<testsupport::TrayHost> &tray)
    {
        constexpr uint32_t kUpKey = 0xff52, kReturnKey = 0xff0d;
        tray = testsupport::TrayHost::start(mServer->displayName());
        ASSERT_TRUE(tray);
        ASSERT_NO_FATAL_FAILURE(startOverThePattern(false, false));
        ASSERT_TRUE(testsupport::spinUntil([&] { return tray->firstIconShown(); }, 30000));
        ASSERT_NO_FATAL_FAILURE(openTheTrayMenu(*tray));
        const QString display = mServer->displayName();
        ASSERT_TRUE(testsupport::pressKeys(display, {kUpKey}));
        ASSERT_TRUE(testsupport::pressKeys(display, {kUpKey}));
        ASSERT_TRUE(testsupport::pressKeys(display, {kReturnKey}));
        // Up, and given the keys by the window manager: keys typed before that go to whatever had them.
        ASSERT_TRUE(
            testsupport::waitForReadyWindow(display, kImportFiles, QStringLiteral("RavikHelper")).id != 0)
            << logSoFar().data();
    }

    // The line of the logged alert of that title that starts so, once the log has it (it may come after
    // the alert through the pipe); empty when none comes.
    QString lineOfTheAlert(const QString &title, const QByteArray &start)
    {
        const QByteArray shown = "Error shown: " + title.toUtf8();
        QString line;
        testsupport::spinUntil(
            [&] {
                logSoFar();
                const qsizetype at = mLog.indexOf(shown);
                const qsizetype from = at < 0 ? -1 : mLog.indexOf(start, at);
                const qsizetype end = from < 0 ? -1 : mLog.indexOf('\n', from);
                if (end >= 0)
                    line = QString::fromUtf8(mLog.mid(from, end - from));
                return end >= 0;
            },
            10000);
        return line;
    }

    // A good picture and a file of the same kind that is none, in the pictures folder.
    void writeAGoodAndABrokenPicture()
    {
        const QString pictures = path("home") + QStringLiteral("/Pictures");
        ASSERT_TRUE(QDir().mkpath(pictures));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(qRgb(20, 160, 90));
        ASSERT_TRUE(picture.save(pictures + QStringLiteral("/shot.png")));
        QFile broken(pictures + QStringLiteral("/broken.png"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("\x89PNG\r\n\x1a\n");
        broken.close();
    }

    QProcess *mRavik = nullptr;
    QByteArray mLog;
    uint32_t mDesktop = 0;
    // The flash and the click as the program ships them, instead of off.
    bool mWithFlashAndClick = false;
};

} // namespace

// Nothing the overlay drew (its tint, outline, crosshair or panels) is in the area's picture.
TEST_F(CapturesKept, AnAreaCaptureHoldsTheScreensPixelsInEveryCorner)
{
    ASSERT_NO_FATAL_FAILURE(expectAreaCaptureOfThePattern(false, QPoint(250, 225)));
}

// A pointer captured with the area but left just outside it, where the drag ended, is not in the picture:
// only its fringe would show in the corner.
TEST_F(CapturesKept, APointerLeftOutsideTheAreaIsNotInItsPicture)
{
    ASSERT_NO_FATAL_FAILURE(expectAreaCaptureOfThePattern(true, QPoint(400, 330)));
}

// The helper killed while the main application runs is started again and serves the hot keys; after the
// third start in a minute the next death is not answered with another start but told to the user.
TEST_F(CapturesKept, AKilledHelperComesBackWithItsHotKeysUntilItDiesTooOften)
{
    // With none of its windows up at that moment the main application tells it as a desktop notice.
    testsupport::NotificationBus bus;
    ASSERT_TRUE(bus.serves());
    mEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    ASSERT_NO_FATAL_FAILURE(startOverThePattern(false));
    const auto helpers = [this] { return sessionProcesses(QStringLiteral("RavikHelper")); };
    const auto restarts = [this] { return logSoFar().count("linked to the restarted helper"); };
    for (int death = 1; death <= 4; ++death) {
        SCOPED_TRACE(death);
        const auto running = helpers();
        ASSERT_EQ(running.size(), 1) << logSoFar().data();
        ::kill(pid_t(running.first().processId), SIGKILL);
        if (death == 4)
            break;
        ASSERT_TRUE(testsupport::spinUntil([&] { return restarts() == death; }, 30000)) << logSoFar().data();
        ASSERT_EQ(helpers().size(), 1);
        EXPECT_NE(helpers().first().processId, running.first().processId);
        if (death == 1) {
            // Its hot keys are back: the full-screen one makes a capture.
            EXPECT_TRUE(pressHotKey({kShiftKey, kSuperKey, '3'}));
            EXPECT_TRUE(testsupport::spinUntil([this] { return !imagePackages().isEmpty(); }, 30000))
                << logSoFar().data();
        }
    }
    const QString told = QStringLiteral("Ravik Helper keeps stopping");
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return bus.wasToldOf(told) || windowNamedIsShown(told); }, 30000))
        << logSoFar().data();
    EXPECT_TRUE(helpers().isEmpty());
    EXPECT_EQ(restarts(), 3);
}

// Another program's open menu holds the keyboard, so no grab of a hot key can see it: the full-screen
// hot key still makes its capture, through both programs.
TEST_F(CapturesKept, AHotKeyActsWhileAnotherProgramsMenuHoldsTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(startOverThePattern(false));
    // A first capture, once the helper holds its hot key.
    ASSERT_TRUE(pressHotKey({kShiftKey, kSuperKey, '3'}));
    ASSERT_TRUE(testsupport::spinUntil([this] { return !imagePackages().isEmpty(); }, 60000))
        << logSoFar().data();
    const qsizetype before = imagePackages().size();
    ASSERT_TRUE(mServer->grabKeyboard());
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kShiftKey, kSuperKey, '3'}));
    EXPECT_TRUE(testsupport::spinUntil([&] { return imagePackages().size() == before + 1; }, 30000))
        << logSoFar().data();
    mServer->ungrabKeyboard();
}

// The main application is stopped while the helper's area overlay is up and killed once the area was
// taken, so it dies with the capture on its way to it: the helper keeps the capture in the library itself,
// and the next start lists it exactly once.
TEST_F(CapturesKept, AMainApplicationKilledInTheHandOverLeavesTheCaptureInTheLibraryOnce)
{
    ASSERT_NO_FATAL_FAILURE(startOverThePattern(false));
    ASSERT_TRUE(pressHotKey({kShiftKey, kSuperKey, '4'}));
    ASSERT_TRUE(overlayTakesInput()) << logSoFar().data();
    const auto ravik = sessionProcesses(QStringLiteral("Ravik"));
    ASSERT_EQ(ravik.size(), 1);
    ::kill(pid_t(ravik.first().processId), SIGSTOP);
    testsupport::dragPointer(*mServer, QPoint(100, 120), QPoint(400, 330));
    ASSERT_TRUE(areaIsShown(QPoint(250, 225), QPoint(600, 600)));
    // The overlay goes as the area is taken; the hand-over then waits for the stopped application.
    mServer->pressKey(kReturnKeyCode, true);
    mServer->pressKey(kReturnKeyCode, false);
    mServer->sync();
    ASSERT_TRUE(testsupport::spinUntil([this] { return !overlayIsUp(); }, 30000));
    ::kill(pid_t(ravik.first().processId), SIGKILL);
    // The helper keeps the capture and then goes, as it does when the main application dies.
    EXPECT_TRUE(testsupport::spinUntil(
        [this] { return sessionProcesses(QStringLiteral("RavikHelper")).isEmpty(); }, 30000))
        << logSoFar().data();
    EXPECT_EQ(imagePackages().size(), 1) << logSoFar().data();

    // The next start lists it, once.
    mRavik->waitForFinished(10000);
    start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment);
    ASSERT_TRUE(testsupport::spinUntil([this] { return windowNamedRavikIsShown(); }, 60000));
    ASSERT_TRUE(terminateRavik(60000));
    EXPECT_EQ(imagePackages().size(), 1);
    RKDatabaseBuilder builder(path("home"));
    ASSERT_EQ(builder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    EXPECT_EQ(organizer->numberOfDocumentsFromCollectionForKey(organizer->defaultCollectionKey()), 1);
}

// With the flash and the click on, as the program ships, the full-screen hot key's picture is the screen's
// own pixels, every one: the flash comes once the picture is taken, never into it.
TEST_F(CapturesKept, WithTheFlashOnTheFullScreenPictureIsTheScreensOwnPixels)
{
    mWithFlashAndClick = true;
    ASSERT_NO_FATAL_FAILURE(startOverThePattern(false));
    ASSERT_NO_FATAL_FAILURE(pressTheHotKeyOnceItIsHeld('3'));
    const QImage picture = capturedPicture(60000);
    ASSERT_FALSE(picture.isNull()) << logSoFar().data();
    expectThePatternOf(QRect(0, 0, kScreenWidth, kScreenHeight), picture);
}

// The main application stopped while the helper's area overlay is up, as one that hangs: the helper waits
// for it to take the capture no longer than its time limit and keeps the capture in the library itself;
// the main application, going on again, does not take it a second time, and the next start lists it once.
TEST_F(CapturesKept, AMainApplicationThatDoesNotTakeTheCaptureInTimeLeavesItInTheLibraryOnce)
{
    ASSERT_NO_FATAL_FAILURE(startOverThePattern(false));
    ASSERT_NO_FATAL_FAILURE(pressTheHotKeyOnceItIsHeld('4'));
    ASSERT_TRUE(testsupport::spinUntil([this] { return overlayIsUp(); }, 60000)) << logSoFar().data();
    const auto ravik = sessionProcesses(QStringLiteral("Ravik"));
    ASSERT_EQ(ravik.size(), 1);
    const auto ravikId = pid_t(ravik.first().processId);
    ::kill(ravikId, SIGSTOP);
    const QRect area(QPoint(100, 120), QSize(300, 210));
    testsupport::dragPointer(*mServer, area.topLeft(), area.bottomRight() + QPoint(1, 1));
    const bool shown = areaIsShown(area.center(), QPoint(600, 600));
    if (shown) {
        mServer->pressKey(kReturnKeyCode, true);
        mServer->pressKey(kReturnKeyCode, false);
        mServer->sync();
    }
    // In the library while the main application is still stopped.
    const QImage picture = shown ? capturedPicture(60000) : QImage();
    ::kill(ravikId, SIGCONT);
    ASSERT_TRUE(shown);
    ASSERT_FALSE(picture.isNull()) << logSoFar().data();
    expectThePatternOf(area, picture);
    ASSERT_TRUE(testsupport::spinUntil(
        [this] { return logSoFar().contains("the helper kept the capture itself"); }, 60000))
        << logSoFar().data();
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar().data();
    EXPECT_EQ(imagePackages().size(), 1);
    RKDatabaseBuilder builder(path("home"));
    ASSERT_EQ(builder.loadLibraryAtPath(mLibrary), RKDatabaseBuilder::LoadResult::Opened);
    auto *organizer = RKOrganizerHandler::sharedOrganizerHandler();
    EXPECT_EQ(organizer->numberOfDocumentsFromCollectionForKey(organizer->defaultCollectionKey()), 1);
}

// Capture Menu chosen from the tray hides the main window and asks for a menu and the menu key; the key
// pressed with no menu open ends the capture, and the window comes back instead of staying away.
TEST_F(CapturesKept, AMenuCaptureFromTheTrayWithNoMenuOpenGivesTheWindowBack)
{
    constexpr uint32_t kDownKey = 0xff54, kReturnKey = 0xff0d;
    const auto tray = testsupport::TrayHost::start(mServer->displayName());
    ASSERT_TRUE(tray);
    // No desktop window over the tray.
    ASSERT_NO_FATAL_FAILURE(startOverThePattern(false, false));
    ASSERT_TRUE(testsupport::spinUntil([&] { return tray->firstIconShown(); }, 30000));
    uint32_t window = 0;
    ASSERT_TRUE(testsupport::spinUntil([&] { return (window = ravikWindowId()) != 0; }, 30000));
    ASSERT_TRUE(testsupport::spinUntil([&] { return isViewable(window); }, 30000));

    // Another program's window is the active one: the menu capture is asked for from outside.
    testsupport::XvfbServer::Window other;
    other.rect = QRect(100, 500, 300, 200);
    other.pixel = [](int, int) { return qRgb(200, 200, 200); };
    other.title = QStringLiteral("Another program");
    const uint32_t otherWindow = mServer->createWindow(other);
    ASSERT_NE(otherWindow, 0u);
    ASSERT_TRUE(testsupport::spinUntil([&] { return isViewable(otherWindow); }, 10000));
    testsupport::movePointerTo(mServer->displayName(), QPoint(250, 600));
    testsupport::pressPointerButton(mServer->displayName(), 1, true);
    testsupport::pressPointerButton(mServer->displayName(), 1, false);
    // The other program has the keyboard; the main application learns it from the X server, not from its
    // toolkit, which tells it only a while later.
    ASSERT_TRUE(testsupport::spinUntil([&] { return inputFocusWindow() == otherWindow; }, 30000));

    // The tray item's menu; its fifth item is Capture Menu.
    ASSERT_NO_FATAL_FAILURE(openTheTrayMenu(*tray));
    const QString display = mServer->displayName();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(testsupport::pressKeys(display, {kDownKey}));
    ASSERT_TRUE(testsupport::pressKeys(display, {kReturnKey}));
    // Hidden for the capture, which finds no menu open: the window comes back.
    EXPECT_TRUE(testsupport::spinUntil([&] { return !isViewable(window); }, 10000)) << logSoFar().data();
    // The capture first waits in vain for a menu; under the whole suite's load that can take a while.
    EXPECT_TRUE(testsupport::spinUntil([&] { return isViewable(window); }, 40000)) << logSoFar().data();
    EXPECT_TRUE(imagePackages().isEmpty());
}

// A first run moves the full-screen key to Ctrl+Super+3. Shift+Super+3, the key it gave up, then takes
// nothing, also while the main window has the keys and before its Capture menu was ever opened, where the
// menu item would still answer its old shortcut; Ctrl+Super+3 captures.
TEST_F(CapturesKept, AFirstRunsFullScreenKeyCapturesAndTheKeyItGaveUpDoesNothing)
{
    {
        platform::UserDefaults defaults(kRavikId);
        defaults.removeObjectForKey(QStringLiteral("LastActiveVersion"));
        for (const char *key : {"ShowFlashLight", "PlayClickSound"})
            defaults.setObject(0, QString::fromLatin1(key));
        ASSERT_TRUE(defaults.synchronize());
    }
    constexpr uint32_t kReturnKey = 0xff0d, kEscapeKey = 0xff1b, kAltKey = 0xffe9, kControlKey = 0xffe3;
    const QString display = mServer->displayName();
    mRavik = start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
    // The licence, then the window of new features, each answered once it has the keys.
    for (const QString &title :
         {QStringLiteral("Ravik Licence Agreement"), QStringLiteral("What's New in Ravik")}) {
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return windowNamedIsShown(title) && activeWindowName() == title; }, 60000))
            << title.toStdString() << "\n"
            << logSoFar().data();
        ASSERT_TRUE(testsupport::pressKeys(display, {kReturnKey}));
        ASSERT_TRUE(testsupport::spinUntil([&] { return !windowNamedIsShown(title); }, 30000))
            << title.toStdString();
    }
    // The helper serves the moved key, and the main window has the keys back from the closed window.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return logSoFar().contains("linked to the helper") &&
                   testsupport::keyIsGrabbed(display, {kControlKey, kSuperKey, '3'}) &&
                   ravikWindowId() != 0 && inputFocusWindow() == ravikWindowId();
        },
        60000))
        << logSoFar().data();

    // Shift+Super+3, then the Capture menu opened by its key: a capture would have hidden the window before
    // the menu's key came, and the menu opens over it instead.
    const auto shown = mServer->viewableTopLevelWindows();
    ASSERT_TRUE(testsupport::pressKeys(display, {kShiftKey, kSuperKey, '3'}));
    ASSERT_TRUE(testsupport::pressKeys(display, {kAltKey, 'c'}));
    const auto menuIsOpen = [&] {
        for (const auto &window : mServer->viewableTopLevelWindows())
            if (!shown.contains(window))
                return true;
        return false;
    };
    EXPECT_TRUE(testsupport::spinUntil(menuIsOpen, 30000)) << logSoFar().data();
    EXPECT_TRUE(imagePackages().isEmpty());
    EXPECT_FALSE(logSoFar().contains("capture 6 asked for"));
    ASSERT_TRUE(testsupport::pressKeys(display, {kEscapeKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !menuIsOpen(); }, 30000));

    ASSERT_TRUE(testsupport::pressKeys(display, {kControlKey, kSuperKey, '3'}));
    EXPECT_TRUE(testsupport::spinUntil([this] { return imagePackages().size() == 1; }, 60000))
        << logSoFar().data();
}

// A tray that appears after the helper started (a panel started late, or restarted) gets the helper's icon.
TEST_F(CapturesKept, ATrayThatAppearsAfterTheHelperGetsItsIcon)
{
    ASSERT_NO_FATAL_FAILURE(startOverThePattern(false, false));
    const auto tray = testsupport::TrayHost::start(mServer->displayName());
    ASSERT_TRUE(tray);
    EXPECT_TRUE(testsupport::spinUntil([&] { return tray->firstIconShown(); }, 30000)) << logSoFar().data();
}

// The menu hot key pressed while another program's menu is open (and holds the keyboard and the pointer)
// takes that menu at once: no Return could reach the overlay. Its picture is the menu's pixels, and the
// key acts once, also when the menu's grab ends.
TEST_F(CapturesKept, TheMenuHotKeyTakesAnotherProgramsOpenMenuAtOnce)
{
    constexpr uint32_t kEscapeKey = 0xff1b;
    ASSERT_TRUE(registered);
    // No desktop window over the other program's.
    ASSERT_NO_FATAL_FAILURE(startOverThePattern(false, false));
    const QString display = mServer->displayName();
    // A first capture, once the helper holds its hot key.
    ASSERT_TRUE(pressHotKey({kShiftKey, kSuperKey, '3'}));
    ASSERT_TRUE(testsupport::spinUntil([this] { return imagePackages().size() == 1; }, 60000))
        << logSoFar().data();
    const QStringList before = imagePackages();

    QProcessEnvironment environment = mEnvironment;
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1"));
    QProcess *holder = start(QCoreApplication::applicationFilePath(),
                             testsupport::childProcessArguments(QStringLiteral("menu-holder")), environment,
                             QProcess::SeparateChannels);
    QByteArray said;
    const auto saysLine = [&](const char *start) {
        said += holder->readAllStandardOutput();
        for (const QByteArray &line : said.split('\n'))
            if (line.startsWith(start))
                return line;
        return QByteArray();
    };
    // A click into its window, once it takes input, makes it the active program and opens its menu.
    QRect menu;
    ASSERT_TRUE(testsupport::waitForReadyWindow(display, QStringLiteral("Menu holder"), QString()).id != 0);
    testsupport::movePointerTo(display, QPoint(250, 250));
    testsupport::pressPointerButton(display, 1, true);
    testsupport::pressPointerButton(display, 1, false);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !saysLine("MENU").isEmpty(); }, 30000))
        << said.data() << holder->readAllStandardError().data();
    const QList<QByteArray> frame = saysLine("MENU").split(' ');
    ASSERT_EQ(frame.size(), 5);
    menu = QRect(frame[1].toInt(), frame[2].toInt(), frame[3].toInt(), frame[4].toInt());
    ASSERT_FALSE(menu.isEmpty());
    const auto keyboardIsHeld = [this] {
        if (!mServer->grabKeyboard())
            return true;
        mServer->ungrabKeyboard();
        return false;
    };
    ASSERT_TRUE(testsupport::spinUntil(keyboardIsHeld, 10000));
    const QImage reference = platform::WindowServer::connect(display)->displayImage(QRectF(menu));
    ASSERT_EQ(reference.size(), menu.size());

    ASSERT_TRUE(testsupport::pressKeys(display, {kShiftKey, kSuperKey, 'm'}));
    QString taken;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            for (const QString &package : imagePackages())
                if (!before.contains(package)) {
                    QDirIterator it(package + QStringLiteral("/Original"), QDir::Files);
                    if (it.hasNext() && !QImage(it.next()).isNull()) {
                        taken = package;
                        return true;
                    }
                }
            return false;
        },
        30000))
        << logSoFar().data();
    QDirIterator original(taken + QStringLiteral("/Original"), QDir::Files);
    const QImage picture = QImage(original.next()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), menu.size());
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            differing += (picture.pixel(x, y) & 0xffffff) != (reference.pixel(x, y) & 0xffffff) ? 1 : 0;
    EXPECT_EQ(differing, 0);

    // The menu closes and its grab ends; the next hot key acts once, and the menu key did only once.
    if (keyboardIsHeld()) {
        ASSERT_TRUE(testsupport::pressKeys(display, {kEscapeKey}));
    }
    ASSERT_TRUE(testsupport::spinUntil([&] { return !keyboardIsHeld(); }, 10000)) << said.data();
    ASSERT_TRUE(testsupport::pressKeys(display, {kShiftKey, kSuperKey, '3'}));
    EXPECT_TRUE(testsupport::spinUntil([&] { return imagePackages().size() == before.size() + 2; }, 30000))
        << logSoFar().data();
    logSoFar();
    EXPECT_EQ(mLog.count("capture -1 asked for"), 1) << logSoFar().data();
    EXPECT_EQ(imagePackages().size(), before.size() + 2);
}

// A library whose images folder takes no package keeps no part of a capture: neither a half-written package
// nor a row without one. The picture is kept in the pictures folder, where the alert says.
TEST_F(CapturesKept, AReadOnlyLibraryKeepsNoPartOfTheCaptureAndThePictureWhereTheAlertSays)
{
    ASSERT_NO_FATAL_FAILURE(expectTheCaptureKeptOutsideTheLibrary(
        "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\""));
}

// Without a notification service on the desktop the alert comes all the same.
TEST_F(CapturesKept, AReadOnlyLibraryIsToldInAnAlertOnADesktopWithoutNotifications)
{
    ASSERT_NO_FATAL_FAILURE(expectTheCaptureKeptOutsideTheLibrary(
        "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\"", false));
}

// The package fails part-way here, while the library's own save of the capture (its selection changed)
// waits for that first save.
TEST_F(CapturesKept, ALibraryOnADiskWith20KiBFreeKeepsNoPartOfTheCaptureAndThePictureWhereTheAlertSays)
{
    ASSERT_NO_FATAL_FAILURE(expectTheCaptureKeptOutsideTheLibrary("mount -t tmpfs -o size=20k tmpfs \"$1\""));
}

// The tray's Import Files item asks for the files in a dialog (the tray takes no drops here); the file chosen
// there becomes a document of the library.
TEST_F(CapturesKept, AFileChosenThroughTheTraysImportFilesItemComesIntoTheLibrary)
{
    constexpr uint32_t kReturnKey = 0xff0d;
    // The dialog opens in the pictures folder, where the file is.
    ASSERT_TRUE(QDir().mkpath(path("home") + QStringLiteral("/Pictures")));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(20, 160, 90));
    ASSERT_TRUE(picture.save(path("home") + QStringLiteral("/Pictures/shot.png")));
    std::unique_ptr<testsupport::TrayHost> tray;
    ASSERT_NO_FATAL_FAILURE(chooseImportFilesFromTheTray(tray));
    const QString display = mServer->displayName();
    for (const uint32_t key : {uint32_t('s'), uint32_t('h'), uint32_t('o'), uint32_t('t'), uint32_t('.'),
                               uint32_t('p'), uint32_t('n'), uint32_t('g'), kReturnKey})
        ASSERT_TRUE(testsupport::pressKeys(display, {key}));
    EXPECT_TRUE(testsupport::spinUntil([&] { return imagePackages().size() == 1; }, 30000))
        << logSoFar().data();
    // The dialog goes once the event loop deletes it, which may be after the import.
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return !windowNamedIsShown(QStringLiteral("Import Files"), QString()); }, 10000));
}

// Two files chosen through the tray's Import Files item, one of them not a picture: the good one becomes a
// document, and the alert that reaches the person names the other one.
TEST_F(CapturesKept, AFileTheLibraryCannotTakeFromTheTraysImportFilesItemIsNamedInTheAlert)
{
    constexpr uint32_t kReturnKey = 0xff0d;
    ASSERT_NO_FATAL_FAILURE(writeAGoodAndABrokenPicture());
    std::unique_ptr<testsupport::TrayHost> tray;
    ASSERT_NO_FATAL_FAILURE(chooseImportFilesFromTheTray(tray));
    const QString display = mServer->displayName();
    // Several files are typed into the dialog's name field each in quotes.
    for (const char c : std::string_view("\"shot.png\" \"broken.png\"")) {
        if (c == '"')
            ASSERT_TRUE(testsupport::pressKeys(display, {kShiftKey, uint32_t(c)}));
        else
            ASSERT_TRUE(testsupport::pressKeys(display, {uint32_t(c)}));
    }
    ASSERT_TRUE(testsupport::pressKeys(display, {kReturnKey}));
    const QString title = QStringLiteral("The import failed");
    EXPECT_TRUE(testsupport::spinUntil([&] { return windowNamedIsShown(title); }, 30000))
        << logSoFar().data();
    EXPECT_EQ(imagePackages().size(), 1);
    EXPECT_EQ(lineOfTheAlert(title, "Not added:"), QStringLiteral("Not added: broken.png"));
}

// A second start hands its files to the running main application and ends; the file that is no picture is
// named in the alert, the other one becomes a document.
TEST_F(CapturesKept, AFileASecondStartHandsOverThatTheLibraryCannotTakeIsNamedInTheAlert)
{
    ASSERT_NO_FATAL_FAILURE(writeAGoodAndABrokenPicture());
    ASSERT_NO_FATAL_FAILURE(startOverThePattern(false, false));
    const QString pictures = path("home") + QStringLiteral("/Pictures/");
    QProcess *second =
        start(QStringLiteral(RAVIK_APPLICATION_PROGRAM),
              {pictures + QStringLiteral("shot.png"), pictures + QStringLiteral("broken.png")}, mEnvironment);
    ASSERT_TRUE(hasFinished(second, 30000));
    EXPECT_EQ(second->exitCode(), 0);
    const QString title = QStringLiteral("The import failed");
    EXPECT_TRUE(testsupport::spinUntil([&] { return windowNamedIsShown(title); }, 30000))
        << logSoFar().data();
    EXPECT_EQ(imagePackages().size(), 1);
    EXPECT_EQ(lineOfTheAlert(title, "Not added:"), QStringLiteral("Not added: broken.png"));
}

// Quit chosen in the tray's menu ends the helper with the main application, although the helper is set to
// stay after the main application quits.
TEST_F(CapturesKept, QuitFromTheTraysMenuEndsTheHelperTooWhenItIsSetToStay)
{
    constexpr uint32_t kUpKey = 0xff52, kReturnKey = 0xff0d;
    {
        platform::UserDefaults defaults(kRavikId);
        defaults.setObject(true, QStringLiteral("RunHelperAfterRavikQuit"));
        ASSERT_TRUE(defaults.synchronize());
    }
    const auto tray = testsupport::TrayHost::start(mServer->displayName());
    ASSERT_TRUE(tray);
    ASSERT_NO_FATAL_FAILURE(startOverThePattern(false, false));
    ASSERT_TRUE(testsupport::spinUntil([&] { return tray->firstIconShown(); }, 30000));
    ASSERT_NO_FATAL_FAILURE(openTheTrayMenu(*tray));
    // Quit is the last item.
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kUpKey}));
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kReturnKey}));
    EXPECT_TRUE(hasFinished(mRavik, 60000)) << logSoFar().data();
    EXPECT_TRUE(testsupport::spinUntil(
        [this] { return sessionProcesses(QStringLiteral("RavikHelper")).isEmpty(); }, 30000))
        << logSoFar().data();
}

// Ctrl+Q in a window of the helper's (its Import Files dialog) is the helper's quit key: the main
// application quits, and the helper, set to stay after it, stays.
TEST_F(CapturesKept, TheHelpersQuitKeyQuitsTheMainApplicationAndTheHelperStaysAsSet)
{
    constexpr uint32_t kControlKey = 0xffe3;
    {
        platform::UserDefaults defaults(kRavikId);
        defaults.setObject(true, QStringLiteral("RunHelperAfterRavikQuit"));
        ASSERT_TRUE(defaults.synchronize());
    }
    std::unique_ptr<testsupport::TrayHost> tray;
    ASSERT_NO_FATAL_FAILURE(chooseImportFilesFromTheTray(tray));
    const auto helpers = sessionProcesses(QStringLiteral("RavikHelper"));
    ASSERT_EQ(helpers.size(), 1);
    ASSERT_TRUE(pressKeysInto(kImportFiles, {kControlKey, 'q'}, QStringLiteral("RavikHelper")));
    EXPECT_TRUE(hasFinished(mRavik, 60000)) << logSoFar().data();
    // The main application's quit had told a helper that does not stay to end: this one still serves its
    // tray menu, once its dialog has gone. The steps so far took less than the double-click time: the
    // click goes to another point of the item, as a person's would, so it makes no double click with
    // the one before (the tray takes the second press of a double click for no press, and opens nothing).
    ASSERT_TRUE(pressKeysInto(kImportFiles, {0xff1b}, QStringLiteral("RavikHelper")));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return !testsupport::windowIsShown(mServer->displayName(), kImportFiles); }, 30000));
    ASSERT_NO_FATAL_FAILURE(openTheTrayMenu(*tray, QPoint(8, 0)));
    const auto staying = sessionProcesses(QStringLiteral("RavikHelper"));
    ASSERT_EQ(staying.size(), 1);
    EXPECT_EQ(staying.first().processId, helpers.first().processId);
}

// The helper killed at once after it was asked for a full-screen capture, before it could take or keep
// any picture: the main application asks the helper it starts again for the capture, which is in the
// library once, and the main window the capture hid is back.
TEST_F(CapturesKept, AHelperKilledRightAfterTheHotKeyTakesTheCaptureWhenItIsBackAndGivesTheWindowBack)
{
    ASSERT_NO_FATAL_FAILURE(startOverThePattern(false));
    uint32_t window = 0;
    ASSERT_TRUE(testsupport::spinUntil([&] { return (window = ravikWindowId()) != 0; }, 30000));
    ASSERT_TRUE(testsupport::spinUntil([&] { return isViewable(window); }, 30000));
    const auto running = sessionProcesses(QStringLiteral("RavikHelper"));
    ASSERT_EQ(running.size(), 1) << logSoFar().data();
    // The helper's own word that the request reached it.
    const auto asked = [this] {
        const QRegularExpression request(QStringLiteral("capture \\d+ asked for"));
        qsizetype count = 0;
        logSoFar();
        for (auto match = request.globalMatch(QString::fromUtf8(mLog)); match.hasNext(); match.next())
            ++count;
        return count;
    };
    const qsizetype askedBefore = asked();
    ASSERT_TRUE(pressHotKey({kShiftKey, kSuperKey, '3'}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return asked() > askedBefore; }, 30000)) << logSoFar().data();
    ::kill(pid_t(running.first().processId), SIGKILL);

    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return logSoFar(), mLog.contains("linked to the restarted helper"); }, 60000))
        << logSoFar().data();
    EXPECT_TRUE(testsupport::spinUntil([this] { return imagePackages().size() == 1; }, 30000))
        << logSoFar().data();
    EXPECT_TRUE(testsupport::spinUntil([&] { return isViewable(window); }, 30000)) << logSoFar().data();
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar().data();
    EXPECT_EQ(imagePackages().size(), 1) << "the capture is in the library once";
    EXPECT_TRUE(keptPictures().isEmpty());
}

// The helper killed at random points between the full-screen hot key and the capture's row, as often as
// the main application starts it again: every capture it had taken ends in the library, once, and the
// person hears of those that the helper started again handed over.
TEST_F(CapturesKept, AHelperKilledInItsHandOverLosesNoCaptureAndGivesNoneTwice)
{
    testsupport::NotificationBus bus;
    ASSERT_TRUE(bus.serves());
    mEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    ASSERT_NO_FATAL_FAILURE(startOverThePattern(false));
    const QString display = mServer->displayName();
    const auto helpers = [this] { return sessionProcesses(QStringLiteral("RavikHelper")); };
    const auto ready = [&] {
        return testsupport::spinUntil(
            [&] {
                return helpers().size() == 1 &&
                       testsupport::keyIsGrabbed(display, {kShiftKey, kSuperKey, '3'});
            },
            60000);
    };
    const QString inHandFolder =
        path("settings") + QStringLiteral("/com.brightfold.RavikCapture/Captures In Hand");
    const auto inHand = [&] {
        return QDir(inHandFolder).entryList({QStringLiteral("*.plist")}, QDir::Files).size();
    };
    const auto keptAside = [this] {
        return logSoFar(), mLog.count("the capture is kept aside until another holds it");
    };
    const QString told = QStringLiteral("Captures kept after Ravik Helper stopped");
    const auto timesTold = [&] {
        return std::ranges::count_if(bus.notifications().notices(),
                                     [&](const auto &notice) { return notice.title == told; });
    };

    // Once undisturbed: how long this machine takes from the hot key to the capture in the library.
    ASSERT_TRUE(ready()) << logSoFar().data();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(testsupport::pressKeys(display, {kShiftKey, kSuperKey, '3'}));
    ASSERT_TRUE(testsupport::spinUntil([this] { return imagePackages().size() == 1; }, 30000))
        << logSoFar().data();
    const qint64 toTheLibrary = std::max<qint64>(clock.elapsed(), 50);

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<qint64> killAfter(0, toTheLibrary);
    qsizetype leftInHand = 0;
    // The main application starts a helper that died three times a minute.
    for (int death = 1; death <= 3; ++death) {
        SCOPED_TRACE(death);
        ASSERT_TRUE(ready()) << logSoFar().data();
        const auto running = helpers();
        const qint64 after = killAfter(random);
        ASSERT_TRUE(testsupport::pressKeys(display, {kShiftKey, kSuperKey, '3'}));
        QThread::msleep(ulong(after));
        ::kill(pid_t(running.first().processId), SIGKILL);
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return helpers().size() != 1 || helpers().first().processId != running.first().processId; },
            10000));
        leftInHand += inHand() > 0 ? 1 : 0;
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return logSoFar().count("linked to the restarted helper") == death; }, 60000))
            << logSoFar().data();
        ASSERT_TRUE(testsupport::spinUntil([&] { return inHand() == 0; }, 30000))
            << "killed after " << after << " ms";
    }
    qInfo() << keptAside() << "captures kept aside," << leftInHand
            << "of them left in hand by a killed helper";
    // Every capture kept aside is in the library once: the first, undisturbed one among them.
    EXPECT_TRUE(testsupport::spinUntil([&] { return imagePackages().size() == keptAside(); }, 30000))
        << imagePackages().size() << " packages for " << keptAside() << " captures\n"
        << logSoFar().data();
    EXPECT_TRUE(testsupport::spinUntil([&] { return timesTold() == leftInHand; }, 30000))
        << timesTold() << " notices for " << leftInHand << " captures left in hand";
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar().data();
    EXPECT_EQ(imagePackages().size(), keptAside()) << "no capture is in the library twice";
    EXPECT_TRUE(keptPictures().isEmpty());
}
