#pragma once

// Both real programs on an X server of the test's own, with a library, settings, home and runtime folder of
// the test's own.
#include "Library/RKOrganizerHandler.h"
#include "Library/RKPackageController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/RunningProcesses.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowServer/WindowServer.h"
#include "support/KeyboardPresser.h"
#include "support/ProgramSession.h"
#include "support/TestSupport.h"
#include "support/WindowReady.h"
#include "support/XvfbServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace ravikprogram {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
inline const QString kRavikId = QStringLiteral("com.brightfold.Ravik");

// QProcess answers false for a process whose end it has already seen while the event loop ran.
inline bool hasFinished(QProcess *process, int milliseconds)
{
    return process->state() == QProcess::NotRunning || process->waitForFinished(milliseconds);
}

class RavikSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.isValid());
        mServer = testsupport::XvfbServer::start({QSize(kScreenWidth, kScreenHeight), true});
        ASSERT_TRUE(mServer);
        ASSERT_TRUE(mServer->startWindowManager());
        for (const char *sub : {"run", "settings", "home"})
            ASSERT_TRUE(QDir(mFolder.path()).mkpath(QString::fromLatin1(sub)));
        QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        mLibrary = path("home") + QStringLiteral("/Pictures/Ravik/RavikLibrary.libRavik");

        mSavedDefaultsFolder = qgetenv("RAVIK_DEFAULTS_DIR");
        mSavedRuntime = qgetenv("XDG_RUNTIME_DIR");
        mHadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("RAVIK_DEFAULTS_DIR", path("settings").toUtf8());
        // The library goes into the test's folder, never the user's pictures.
        platform::UserDefaults defaults(kRavikId);
        defaults.setObject(mLibrary, kPackageLocationKey);
        defaults.setObject(QFileInfo(mLibrary).path(), kDownloadLocationKey);
        // This version's licence was agreed to (the licence test starts without it).
        defaults.setObject(
            platform::Bundle::mainBundle().objectForInfoDictionaryKey(platform::kBundleShortVersionKey),
            QStringLiteral("LastActiveVersion"));
        // The palette at the window's right, the library at its left, where the tests look for them.
        defaults.setObject(1, QStringLiteral("ToolPosition"));
        ASSERT_TRUE(defaults.synchronize());

        mEnvironment = testsupport::sessionEnvironment(mServer->displayName(), path("run"), path("settings"),
                                                       path("home"));
    }

    void TearDown() override
    {
        testsupport::killSessionPrograms(path("run"));
        for (QProcess *process : mProcesses) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
        qputenv("RAVIK_DEFAULTS_DIR", mSavedDefaultsFolder);
        if (mHadRuntime)
            qputenv("XDG_RUNTIME_DIR", mSavedRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        RKOrganizerHandler::sharedOrganizerHandler()->resetLibraryState();
    }

    QString path(const char *sub) const { return QDir(mFolder.path()).filePath(QString::fromLatin1(sub)); }

    // Processes of this test's session only: other tests run the same programs at the same time.
    QList<platform::RunningProcess> sessionProcesses(const QString &name) const
    {
        return testsupport::sessionProcesses(name, path("run"));
    }

    QProcess *start(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &environment,
                    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        auto *process = new QProcess;
        mProcesses.push_back(process);
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(channels);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    // Whether the main window is on the screen: named after the program alone, or after the document it
    // shows followed by the program's name.
    bool windowNamedRavikIsShown() const { return ravikWindowId() != 0; }
    static bool isMainWindowLine(const QString &line)
    {
        // The separator is printed as the tree's locale can (a dash, escapes or a question mark).
        static const QRegularExpression mainWindow(
            QStringLiteral("\"(?:[^\"]* \\S+ )?Ravik\": \\(\"Ravik\""));
        return mainWindow.match(line).hasMatch();
    }

    // Whether a window of that title is on the screen, of that program's (its window class) or, with an
    // empty one, of any.
    bool windowNamedIsShown(const QString &title, const QString &program = QStringLiteral("Ravik")) const
    {
        QProcess info;
        info.setProcessEnvironment(mEnvironment);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        if (!info.waitForFinished(10000))
            return false;
        const QString tree = QString::fromUtf8(info.readAllStandardOutput());
        for (const QString &line : tree.split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("\"%1\": (").arg(title) +
                              (program.isEmpty() ? QString() : QStringLiteral("\"%1\"").arg(program))))
                return true;
        return false;
    }

    // The main window's X id, as the window manager's tree lists it; 0 when it is not there.
    uint32_t ravikWindowId() const
    {
        QProcess info;
        info.setProcessEnvironment(mEnvironment);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        if (!info.waitForFinished(10000))
            return 0;
        for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (isMainWindowLine(line))
                return line.trimmed().section(QLatin1Char(' '), 0, 0).toUInt(nullptr, 16);
        return 0;
    }

    // Input is sent once, when the window it is for takes it: the window carries its ready mark (shown,
    // laid out, with the keys). Each answers false when the window never became ready.
    // The keys (X keysyms) for the window of that title, of that program's.
    bool pressKeysInto(const QString &title, std::initializer_list<uint32_t> keys,
                       const QString &program = QStringLiteral("Ravik")) const
    {
        return testsupport::waitForReadyWindow(mServer->displayName(), title, program).id != 0 &&
               testsupport::pressKeys(mServer->displayName(), keys);
    }
    // The main window's title: the program's name, or the document's before it.
    static bool isMainWindowTitle(const QString &title)
    {
        return title == QLatin1String("Ravik") || title.endsWith(QStringLiteral(" \u2014 Ravik"));
    }
    // The main window once it takes input, and has become ready more often than `after` says (ready again
    // after a dialog or a menu of its own); id 0 when it did not in the time.
    testsupport::ShownWindow readyMainWindow(uint32_t after = 0) const
    {
        return testsupport::waitForReadyWindowOf(mServer->displayName(), QStringLiteral("Ravik"),
                                                 isMainWindowTitle, after);
    }
    // Its mark then (0 when it did not become ready).
    uint32_t waitForMainWindowReady(uint32_t after = 0) const { return readyMainWindow(after).ready; }
    bool pressKeysIntoMainWindow(std::initializer_list<uint32_t> keys, uint32_t after = 0) const
    {
        return waitForMainWindowReady(after) != 0 && testsupport::pressKeys(mServer->displayName(), keys);
    }
    // Keys for the program's open menus, one at a time, each once the menu it is for has the keys. Right
    // (pressed on an item with a submenu), Left and Escape (which close one) change the menu that has them:
    // the key after them waits for the menu they bring, and so does the answer after the last of them.
    bool pressEachIntoMenus(std::initializer_list<uint32_t> keys) const
    {
        constexpr uint32_t kLeftKey = 0xff51, kRightKey = 0xff53, kEscapeKey = 0xff1b;
        uint32_t menu = 0;
        bool changed = false;
        for (const uint32_t key : keys) {
            menu = pressKeysIntoMenu({key}, changed ? menu : 0);
            if (!menu)
                return false;
            changed = key == kRightKey || key == kLeftKey || key == kEscapeKey;
        }
        return !changed ||
               testsupport::waitForReadyMenu(mServer->displayName(), QStringLiteral("Ravik"), 60000, menu)
                       .id != 0;
    }
    // A click of the left button at a point of the screen, once.
    void clickAt(QPoint point) const
    {
        mServer->movePointer(point);
        mServer->sync();
        mServer->pressButton(1, true);
        mServer->pressButton(1, false);
        mServer->sync();
    }
    // A click into a field of the main window once it takes input, and the wait until the window says
    // that the field under the point has the keys (keys typed before would go to the one that had them).
    bool clickIntoField(QPoint at) const
    {
        const uint32_t window = readyMainWindow().id;
        if (!window)
            return false;
        clickAt(at);
        return testsupport::spinUntil(
            [&] { return testsupport::focusIsAt(mServer->displayName(), window, at); }, 30000);
    }
    // A hot key of the helper's (the keysyms, modifiers first), pressed once it holds the key.
    bool pressHotKey(std::initializer_list<uint32_t> keys) const
    {
        return testsupport::spinUntil([&] { return testsupport::keyIsGrabbed(mServer->displayName(), keys); },
                                      60000) &&
               testsupport::pressKeys(mServer->displayName(), keys);
    }
    // The keys for the program's open menu once it has them, other than the menu named (the one the last
    // keys went to: a submenu they opened, or the menu back after a submenu closed); the menu that had
    // them, 0 when none came.
    uint32_t pressKeysIntoMenu(std::initializer_list<uint32_t> keys, uint32_t otherThan = 0,
                               const QString &program = QStringLiteral("Ravik")) const
    {
        const uint32_t menu =
            testsupport::waitForReadyMenu(mServer->displayName(), program, 60000, otherThan).id;
        return menu != 0 && testsupport::pressKeys(mServer->displayName(), keys) ? menu : 0;
    }

    // The main window's inside, in root points (it stays where the window manager put it).
    QRect windowRect() const
    {
        if (!mWindowRect.isEmpty())
            return mWindowRect;
        QProcess info;
        info.setProcessEnvironment(mEnvironment);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(ravikWindowId())});
        if (!info.waitForFinished(10000))
            return {};
        QRect rect;
        for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const int value = line.section(QLatin1Char(':'), 1).trimmed().toInt();
            if (line.contains(QStringLiteral("Absolute upper-left X")))
                rect.moveLeft(value);
            else if (line.contains(QStringLiteral("Absolute upper-left Y")))
                rect.moveTop(value);
            else if (line.trimmed().startsWith(QStringLiteral("Width:")))
                rect.setWidth(value);
            else if (line.trimmed().startsWith(QStringLiteral("Height:")))
                rect.setHeight(value);
        }
        mWindowRect = rect;
        return rect;
    }
    mutable QRect mWindowRect;

    // The main application started and linked to its helper, over a window in the picture's colours (red
    // left, blue right) that a capture then takes; no flash, sound or pointer in the capture.
    void startLinkedOverThePattern(QProcess **ravik, QByteArray *log, uint32_t *patternWindow)
    {
        {
            platform::UserDefaults defaults(kRavikId);
            for (const char *key : {"ShowFlashLight", "PlayClickSound", "CaptureMousePointer"})
                defaults.setObject(0, QString::fromLatin1(key));
            ASSERT_TRUE(defaults.synchronize());
        }
        testsupport::XvfbServer::Window pattern;
        pattern.rect = QRect(0, 0, 640, 400);
        pattern.pixel = [](int x, int) { return x < 320 ? qRgb(255, 0, 0) : qRgb(0, 0, 255); };
        pattern.overrideRedirect = true;
        *patternWindow = mServer->createWindow(pattern);
        ASSERT_NE(*patternWindow, 0u);
        *ravik =
            start(QStringLiteral(RAVIK_APPLICATION_PROGRAM), {}, mEnvironment, QProcess::SeparateChannels);
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                *log += (*ravik)->readAllStandardError();
                return log->contains("linked to the helper");
            },
            60000))
            << log->right(3000).data();
    }

    // A window's place on the screen (its client area), as xwininfo reports it.
    QRect windowFrame(uint32_t window) const
    {
        QProcess info;
        info.setProcessEnvironment(mEnvironment);
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
        if (!info.waitForFinished(10000))
            return {};
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        const auto value = [&text](const char *label) {
            const qsizetype at = text.indexOf(QLatin1String(label));
            return at < 0 ? -1
                          : text.mid(at + qsizetype(strlen(label)))
                                .section(QLatin1Char('\n'), 0, 0)
                                .trimmed()
                                .toInt();
        };
        const int x = value("Absolute upper-left X:"), y = value("Absolute upper-left Y:");
        const int width = value("Width:"), height = value("Height:");
        return x < 0 || width <= 0 ? QRect() : QRect(x, y, width, height);
    }

    // What the window manager sends when the user clicks the window's close button.
    void askWindowToClose(uint32_t window) const
    {
        xcb_connection_t *c = mServer->connection();
        const auto atom = [c](const char *name) {
            xcb_intern_atom_reply_t *reply =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
            const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(reply);
            return value;
        };
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(c);
    }

    QStringList imagePackages() const
    {
        QStringList packages;
        QDirIterator it(mLibrary + QStringLiteral("/Images"), {QStringLiteral("*.ravik")}, QDir::Dirs);
        while (it.hasNext())
            packages.append(it.next());
        return packages;
    }

    // Points of the screen in the picture's two colours.
    std::pair<int, int> capturedColoursOnScreen() const
    {
        const auto server = platform::WindowServer::connect(mServer->displayName());
        if (!server)
            return {0, 0};
        const QImage screen = server->displayImage(QRectF(0, 0, kScreenWidth, kScreenHeight));
        int red = 0;
        int blue = 0;
        for (int y = 0; y < screen.height(); y += 2)
            for (int x = 0; x < screen.width(); x += 2) {
                const QRgb pixel = screen.pixel(x, y) & 0xffffff;
                red += pixel == 0xff0000;
                blue += pixel == 0x0000ff;
            }
        return {red, blue};
    }

    // The desktop's opener of web and mail addresses, standing in for the browser and the mail program: it
    // notes each address it is given. Answers the environment that puts it first on the program's path.
    QProcessEnvironment withAddressOpenerStandIn() const
    {
        const QString bin = path("home") + QStringLiteral("/bin");
        QDir().mkpath(bin);
        QFile opener(bin + QStringLiteral("/xdg-open"));
        if (opener.open(QIODevice::WriteOnly))
            opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened\"\n");
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = mEnvironment;
        environment.insert(QStringLiteral("PATH"),
                           bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        return environment;
    }

    // The addresses the stand-in was given, in order.
    QStringList openedAddresses() const
    {
        QFile file(path("home") + QStringLiteral("/bin/opened"));
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   : QStringList();
    }

    // The window that has the keyboard focus, as the X server says: the window manager moves it at once,
    // a toolkit tells its program a while later.
    uint32_t inputFocusWindow() const
    {
        xcb_connection_t *c = mServer->connection();
        xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const uint32_t window = reply ? reply->focus : 0;
        free(reply);
        return window;
    }

    // The name of the window the window manager made active (the one the keys go to).
    QString activeWindowName() const
    {
        const auto property = [this](const QStringList &arguments) {
            QProcess xprop;
            xprop.setProcessEnvironment(mEnvironment);
            xprop.start(QStringLiteral("xprop"), arguments);
            return xprop.waitForFinished(10000) ? QString::fromUtf8(xprop.readAllStandardOutput())
                                                : QString();
        };
        const QString id = property({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")})
                               .section(u'#', 1)
                               .trimmed();
        if (id.isEmpty())
            return {};
        return property({QStringLiteral("-id"), id, QStringLiteral("WM_NAME")}).section(u'"', 1, 1);
    }

    bool terminateRavik(int timeoutMs)
    {
        return testsupport::terminateSessionProgram(QStringLiteral("Ravik"), path("run"), timeoutMs);
    }

    QTemporaryDir mFolder;
    std::unique_ptr<testsupport::XvfbServer> mServer;
    QString mLibrary;
    QProcessEnvironment mEnvironment;
    std::vector<QProcess *> mProcesses;
    QByteArray mSavedDefaultsFolder;
    QByteArray mSavedRuntime;
    bool mHadRuntime = false;
};

} // namespace ravikprogram
