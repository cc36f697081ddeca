// The area and window capture tool as the helper runs it: a child program with its widgets on an X server
// of the test's own (with a window manager) takes its requests through the capture controller, while the
// test moves the pointer and presses buttons and keys through XTest, as a user would.
#include "Helper/RKSelectCaptureController.h"
#include "Capture/RKCaptureShapeObject.h"
#include "Engine/RKEventHandler.h"
#include "Engine/RKEventManager.h"
#include "Global Declarations/RKAppStatus.h"
#include "Helper/RKCPropertiesHandler.h"
#include "Helper/RKCaptureCommandPanel.h"
#include "Helper/RKCaptureController.h"
#include "Helper/RKCaptureViewLayer.h"
#include "Helper/RKCaptureWindowController.h"
#include "Helper/RKCapture_PanelHandler.h"
#include "Helper/RKHelperKeys.h"
#include "Helper/RKWindow.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/WindowServer/WindowServer.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegion>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QWindow>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// X keysyms for pressKeys. Keys that must stay down across several steps are pressed by keycode
// with pressKey instead, further down.
constexpr uint32_t kReturnKeysym = 0xff0d;
constexpr uint32_t kEscapeKeysym = 0xff1b;
constexpr uint32_t kControlKeysym = 0xffe3;

// The child: the helper's capture side on the test's X server, told what to do one line at a time.
class ChildShell : public RKCaptureControllerDelegate {
public:
    // One picture file for each result, then one reply line of flat words: RESULT, the count, then
    // a path and a title for each result. The first path is therefore word 2 and its title word 3;
    // a second result has words 4 and 5. Blanks in a title become underscores, because the test
    // splits the line at blanks.
    void captureDidEndWithInfo(const QVariantList &results) override
    {
        QStringList line{QStringLiteral("RESULT"), QString::number(results.size())};
        for (const QVariant &entry : results) {
            const QVariantMap info = entry.toMap();
            // The number runs on through the child's whole life, so a second capture in the same
            // test does not overwrite the first one's file.
            const QString path = QDir(qEnvironmentVariable("CAPTURE_OUT"))
                                     .filePath(QStringLiteral("capture%1.png").arg(mCount++));
            QBuffer data;
            data.setData(info.value(kCapturedImage).toByteArray());
            // The reader finds the format from the data itself, while the .png suffix makes the
            // saved copy lossless, so the test can compare pixels exactly.
            QImageReader reader(&data);
            reader.read().save(path);
            line << path << info.value(kCaptureTitle).toString().replace(QLatin1Char(' '), QLatin1Char('_'));
        }
        // Sent only after the files have been written: the test opens them as soon as it has read
        // this line.
        say(line.join(QLatin1Char(' ')));
    }
    void captureDidCancelled() override { say(QStringLiteral("CANCELLED")); }
    void showAllWindow() override {}
    uint32_t recordWindowNumber() const override
    {
        return mRecordWindow ? uint32_t(mRecordWindow->winId()) : 0;
    }
    // A window standing for a recording's, over the point the test names.
    void showRecordWindow(QRect frame)
    {
        // Bypassing the window manager puts the window exactly where the test asked and without a
        // frame, so it surely covers the point the test will click. A second call replaces the
        // first window.
        mRecordWindow =
            std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        mRecordWindow->setWindowTitle(QStringLiteral("Recording"));
        mRecordWindow->setGeometry(frame);
        mRecordWindow->show();
        // OK may be answered only when the window is really on the server; otherwise the test
        // could start a capture before there is anything above its target.
        testsupport::spinUntil(
            [&] { return mRecordWindow->windowHandle() && mRecordWindow->windowHandle()->isExposed(); });
        QGuiApplication::sync();
    }

    // Standard output is a pipe here and so is buffered in blocks. Without the flush a reply would
    // stay in the child while the test waits for it.
    static void say(const QString &line)
    {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }

private:
    int mCount = 0;
    std::unique_ptr<QWidget> mRecordWindow;
};

// Compares colours through pixel(), which gives ARGB for any image format, so a screen picture and
// a widget's picture may be stored differently. Two null images do not count as equal: a failed
// screen picture must not pass for a match.
bool samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
        }
    }
    return true;
}

// Null when no capture is active or when the active one is of another kind. The commands below
// test for that and answer -1, 0 or an empty text, so the test can ask at any moment.
RKSelectCaptureController *areaTool()
{
    return dynamic_cast<RKSelectCaptureController *>(
        RKCaptureController::sharedController()->activeCaptureController());
}

// Sets up the capture controller, then serves requests from standard input inside the Qt event
// loop, so that the tool's own events go on between requests. Each known request except quit is
// answered with at least one line, and captures report through the ChildShell delegate.
int runAreaCaptureChild()
{
    // setInteger takes the value first and the key second. A test that needs one of these switched
    // on sends a "setting" request before it starts a capture, as the hint test does with the
    // keyboard tips.
    RKCPropertiesHandler *settings = RKCPropertiesHandler::sharedPropertyHandler();
    for (const QString &key : {kCaptureMousePointer, kShowFlashLight, kPlayClickSound, kShowKeyBoardTips})
        settings->setInteger(0, key);
    settings->setInteger(1, kCaptureShadow);
    ChildShell shell;
    RKCaptureController *controller = RKCaptureController::sharedController();
    controller->setDelegate(&shell);
    bool done = false;
    // Declared outside the handler so that the menu lives on after the request that opened it.
    std::unique_ptr<QMenu> menu;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    // Holds the unfinished end of the input: one read may stop in the middle of a line or bring
    // several lines at once.
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        // Read straight from the descriptor, not through stdio: the notifier watches the
        // descriptor only and would not fire for lines already sitting in a stdio buffer.
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Zero means the test closed its end, a negative value a read error. Either one ends the
        // child, so it does not outlive a test that died.
        if (got <= 0) {
            done = true;
            return;
        }
        pending.append(buffer, got);
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            const QStringList command = QString::fromUtf8(pending.left(end)).split(QLatin1Char(' '));
            // The line leaves the buffer before it is carried out. Several requests spin the event
            // loop, and if more input arrived meanwhile, a nested call of this handler would find
            // the same line again.
            pending.remove(0, end + 1);
            if (command.value(0) == QLatin1String("start")) {
                // The ids the tests use are 1 for a rectangle, 2 for an ellipse, 3 for picking a
                // window, 4 for a polygon and -1 for an open menu.
                controller->captureWithId(command.value(1).toInt());
                RKCaptureWindowController *overlay = controller->mActiveWindowController();
                // Keys and clicks sent before the overlay holds the input would go to some other
                // window, so the reply waits for it. With no overlay at all the condition stays
                // false and STARTED 0 comes after the full ten seconds.
                testsupport::spinUntil([&] { return overlay && overlay->holdsInput(); }, 10000);
                ChildShell::say(QStringLiteral("STARTED %1").arg(overlay && overlay->holdsInput() ? 1 : 0));
            } else if (command.value(0) == QLatin1String("recordwindow")) {
                shell.showRecordWindow(QRect(command.value(1).toInt(), command.value(2).toInt(),
                                             command.value(3).toInt(), command.value(4).toInt()));
                ChildShell::say(QStringLiteral("OK"));
            } else if (command.value(0) == QLatin1String("remember")) {
                settings->setInteger(command.value(1).toInt(), kRememberLastSelection);
                ChildShell::say(QStringLiteral("OK"));
            } else if (command.value(0) == QLatin1String("setting")) {
                // The request names the key first and the value second, the reverse of
                // setInteger's order.
                settings->setInteger(command.value(2).toInt(), command.value(1));
                ChildShell::say(QStringLiteral("OK"));
            } else if (command.value(0) == QLatin1String("panels")) {
                // The keyboard tips (shown, centre, text with "|" for line breaks and "_" for blanks),
                // whether the hint has been seen, and the centre of the command panel's timer button.
                RKSelectCaptureController *tool = areaTool();
                RKCapture_PanelHandler *panels = tool ? tool->panelHandler() : nullptr;
                const QWidget *tips = panels ? panels->toolTipPanel() : nullptr;
                // The point (-1, -1) says that there is no such panel or button; the countdown
                // test relies on it when it checks that x is not negative.
                const QPoint centre = tips ? tips->geometry().center() : QPoint(-1, -1);
                QPoint timer(-1, -1);
                RKCaptureCommandPanel *commands = tool ? tool->captureCommandPanel() : nullptr;
                if (commands && commands->isVisible() && commands->selectionCaptureView()) {
                    // The button is found by its English label. mapToGlobal gives root coordinates
                    // with y going down, which is what the test's movePointer takes, so the test
                    // can use the answer unchanged.
                    for (const QPushButton *button :
                         commands->selectionCaptureView()->findChildren<QPushButton *>()) {
                        if (button->text() == QLatin1String("Timer"))
                            timer = button->mapToGlobal(button->rect().center());
                    }
                }
                // Counted with PANELS as word 0: tips visible 1, their centre 2 and 3, hint seen
                // 4, timer button 5 and 6, text 7. The text is put in last, so a percent sign with
                // a digit inside it is not taken for a place marker by a later arg().
                ChildShell::say(QStringLiteral("PANELS %1 %2 %3 %4 %5 %6 %7")
                                    .arg(tips && tips->isVisible() ? 1 : 0)
                                    .arg(centre.x())
                                    .arg(centre.y())
                                    .arg(platform::UserDefaults::standardUserDefaults().boolForKey(
                                             kObjectCaptureHintShown)
                                             ? 1
                                             : 0)
                                    .arg(timer.x())
                                    .arg(timer.y())
                                    .arg(panels ? panels->toolTipString()
                                                      .replace(QLatin1Char('\n'), QLatin1Char('|'))
                                                      .replace(QLatin1Char(' '), QLatin1Char('_'))
                                                : QString()));
            } else if (command.value(0) == QLatin1String("report")) {
                RKSelectCaptureController *tool = areaTool();
                // Word 1 is the number of shapes chosen, or -1 without a tool; word 2 tells
                // whether an area is remembered; word 3 is the still capture bit, 0 once the
                // capture state has ended; word 4 is the selection type, 1 while picking windows
                // and 2 while drawing areas.
                ChildShell::say(
                    QStringLiteral("REPORT %1 %2 %3 %4")
                        .arg(tool ? tool->objectContainer().size() : -1)
                        .arg(platform::UserDefaults::standardUserDefaults()
                                     .objectForKey(kPreviousSelectedShapeInfo)
                                     .isValid()
                                 ? 1
                                 : 0)
                        .arg(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kStillCaptureStatus)
                        .arg(tool ? tool->captureSelectionType() : 0));
            } else if (command.value(0) == QLatin1String("menu")) {
                // An open menu of this program, then the menu-capture hot key's request.
                menu = std::make_unique<QMenu>();
                for (const char *title : {"Open Recent", "Duplicate", "Move to Trash"})
                    menu->addAction(QString::fromLatin1(title));
                menu->popup(QPoint(500, 300));
                testsupport::spinUntil(
                    [&] { return menu->windowHandle() && menu->windowHandle()->isExposed(); });
                // The hot key photographs the screen: it comes once the server shows what Qt drew, which
                // a loaded machine may delay well past the menu's exposure.
                const QImage drawn = menu->grab().toImage();
                const std::shared_ptr<platform::WindowServer> server = platform::WindowServer::shared();
                const bool onScreen = testsupport::spinUntil(
                    [&] { return server && samePixels(server->displayImage(menu->geometry()), drawn); },
                    20000);
                const QString reference =
                    QDir(qEnvironmentVariable("CAPTURE_OUT")).filePath(QStringLiteral("menu.png"));
                // Saved before the capture is requested, because the capture is expected to close
                // the menu.
                drawn.save(reference);
                controller->captureWithId(-1);
                RKCaptureWindowController *overlay = controller->mActiveWindowController();
                testsupport::spinUntil([&] { return overlay && overlay->holdsInput(); }, 10000);
                // The reply carries the reference's path, whether the overlay holds the input,
                // whether the menu is still visible, and whether the screen ever matched the drawn
                // menu. The last tells a slow or failed display apart from a wrong capture.
                ChildShell::say(QStringLiteral("MENU %1 %2 %3 %4")
                                    .arg(reference)
                                    .arg(overlay && overlay->holdsInput() ? 1 : 0)
                                    .arg(menu->isVisible() ? 1 : 0)
                                    .arg(onScreen ? 1 : 0));
            } else if (command.value(0) == QLatin1String("tips")) {
                // The keyboard tips and the coordinates panel's text, one line each (line breaks as "|").
                RKSelectCaptureController *tool = areaTool();
                // Blanks are left in this line; the test joins the words after TIPS again to get
                // the text back.
                ChildShell::say(
                    QStringLiteral("TIPS ") +
                    (tool ? tool->tooltipString().replace(QLatin1Char('\n'), QLatin1Char('|')) : QString()));
                // This one request gives two lines. They have to be read in this order, because
                // the test's line() throws away whatever it passes on the way to the word it looks
                // for.
                ChildShell::say(
                    QStringLiteral("COORDINATES ") +
                    (tool && tool->panelHandler() && tool->panelHandler()->isCoordinatesPanelVisible()
                         ? tool->panelHandler()->coordinatesText().replace(QLatin1Char(' '), QLatin1Char('_'))
                         : QStringLiteral("none")));
            } else if (command.value(0) == QLatin1String("nomenu")) {
                // The menu-capture hot key with no menu open.
                controller->captureWithId(-1);
                RKCaptureWindowController *overlay = controller->mActiveWindowController();
                // Answered at once, without a wait: overlay and capture state must already be down
                // when captureWithId returns.
                ChildShell::say(
                    QStringLiteral("NOMENU %1 %2")
                        .arg(overlay && overlay->isVisible() ? 1 : 0)
                        .arg(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kStillCaptureStatus));
            } else if (command.value(0) == QLatin1String("state")) {
                // What the tool has handled so far: where the pointer was and whether a shape is on its way.
                RKSelectCaptureController *tool = areaTool();
                // Each link of the chain may be missing between captures, so the handler is
                // fetched only when both the tool and its event manager are there.
                const auto current = tool && tool->getEventManager()
                                         ? tool->getEventManager()->currentEventHandler()
                                         : nullptr;
                // Word 1 and 2 are the pointer, word 3 whether a shape is being drawn, word 4 the
                // number of finished shapes and word 5 the selection type. REPORT has the count
                // and the type at other places: words 1 and 4.
                ChildShell::say(QStringLiteral("STATE %1 %2 %3 %4 %5")
                                    .arg(tool ? tool->mouseLocation().x() : -1)
                                    .arg(tool ? tool->mouseLocation().y() : -1)
                                    .arg(current && current->pendingObject() ? 1 : 0)
                                    .arg(tool ? tool->objectContainer().size() : -1)
                                    .arg(tool ? tool->captureSelectionType() : 0));
            } else if (command.value(0) == QLatin1String("compare")) {
                // What the screen shows after the overlay repainted only what each step changed, against
                // the overlay drawn afresh whole; the panels above it are left out.
                RKCaptureWindowController *overlay = controller->mActiveWindowController();
                RKCaptureViewLayer *layer = overlay ? overlay->viewLayer() : nullptr;
                // A repaint still to come would make the screen differ for a moment from the fresh
                // drawing. The layer must be clean first, and the sync below then lets the server
                // catch up before the picture is taken.
                testsupport::spinUntil([&] { return layer && !layer->isDirty(); }, 10000);
                QGuiApplication::sync();
                const QImage screen = platform::WindowServer::shared()->displayImage(QRectF(0, 0, 1280, 800));
                const QList<RKWindow *> windows =
                    overlay ? overlay->selectionWindowList() : QList<RKWindow *>();
                // Visible top-level widgets other than the overlay's own windows, each widened by
                // one pixel on every side. They hide the overlay on the screen but are absent from
                // its own drawing, so their pixels would count as false differences.
                QRegion panels;
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (widget->isVisible() && !windows.contains(widget))
                        panels += widget->frameGeometry().adjusted(-1, -1, 1, 1);
                }
                int differing = 0, compared = 0;
                for (RKWindow *window : windows) {
                    const QImage whole = window->grab().toImage();
                    // Turns a point of the window's own drawing into a point of the screen
                    // picture: pixel (5, 5) of a window at (100, 0) is compared with screen pixel
                    // (105, 5).
                    const QPoint origin = window->geometry().topLeft();
                    for (int y = 0; y < whole.height(); ++y) {
                        for (int x = 0; x < whole.width(); ++x) {
                            const QPoint at = origin + QPoint(x, y);
                            if (panels.contains(at) || !screen.rect().contains(at))
                                continue;
                            ++compared;
                            // Only red, green and blue are compared; the mask drops the alpha
                            // byte, which may differ between a screen picture and a widget's
                            // drawing. The comparison adds 1 or 0 to the count.
                            differing += (screen.pixel(at) & 0xffffff) != (whole.pixel(x, y) & 0xffffff);
                        }
                    }
                }
                const QString path =
                    QDir(qEnvironmentVariable("CAPTURE_OUT")).filePath(QStringLiteral("screen.png"));
                // Kept so that the test can look at single pixels of the very picture that was
                // compared.
                screen.save(path);
                ChildShell::say(QStringLiteral("COMPARE %1 %2 %3").arg(differing).arg(compared).arg(path));
            } else if (command.value(0) == QLatin1String("quit")) {
                done = true;
            }
        }
    });
    ChildShell::say(QStringLiteral("READY"));
    // The loop ends with quit, with the end of the input or after four minutes, which bounds the
    // life of a child whose test hangs.
    testsupport::spinUntil([&] { return done; }, 240000);
    // The controller is shared and outlives this function, while the shell is a local object:
    // without this the controller would keep a pointer to a destroyed delegate.
    controller->setDelegate(nullptr);
    return 0;
}

// Runs during static initialisation, so the name is known when startChild launches this same
// executable again as the child. It has to match the name given there.
const bool kAreaCaptureChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("area-capture"), runAreaCaptureChild);

// The test's side: requests go to the child's standard input, pointer and keys go through the X
// server, and answers come back as lines and picture files. Each test has its own server, output
// directory and child, so no test sees another's windows or files.
class RKSelectCaptureControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests' coordinates, waitForPointer's flip of y and the child's compare request are
        // all written for 1280 by 800 pixels; another size means changing them together.
        mX = testsupport::XvfbServer::start({QSize(1280, 800), true});
        ASSERT_TRUE(mX);
        ASSERT_TRUE(mX->startWindowManager());
        ASSERT_TRUE(mOut.isValid());
    }
    void TearDown() override
    {
        // A test that stopped at a failed ASSERT may leave the child in the middle of a capture.
        // It is asked to quit first and killed only when it has not gone after ten seconds; if
        // SetUp failed there is no child at all.
        if (mChild.state() != QProcess::NotRunning) {
            mChild.write("quit\n");
            if (!mChild.waitForFinished(10000))
                mChild.kill();
        }
    }
    void startChild()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set in the child's environment only: it needs the real X platform and the test's server,
        // whatever the test program itself runs on.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), mX->displayName());
        environment.insert(QStringLiteral("CAPTURE_OUT"), mOut.path());
        mChild.setProcessEnvironment(environment);
        // Warnings on standard error must not mix with the reply lines. They are kept apart and
        // quoted by line() when an expected answer does not come.
        mChild.setProcessChannelMode(QProcess::SeparateChannels);
        mChild.start(QCoreApplication::applicationFilePath(),
                     testsupport::childProcessArguments(QStringLiteral("area-capture")));
        ASSERT_TRUE(mChild.waitForStarted(10000));
        // READY comes after the delegate and the input handler are in place, so requests written
        // from here on are heard.
        ASSERT_TRUE(line(QStringLiteral("READY")).has_value());
    }
    // The child's next line that starts with the word; none when it does not come.
    std::optional<QStringList> line(const QString &word, int timeoutMs = 30000)
    {
        std::optional<QStringList> found;
        testsupport::spinUntil(
            [&] {
                while (mChild.canReadLine()) {
                    const QStringList words =
                        QString::fromUtf8(mChild.readLine()).trimmed().split(QLatin1Char(' '));
                    if (words.value(0) == word) {
                        found = words;
                        return true;
                    }
                }
                // A child that has ended will write nothing more: the wait stops early and, with
                // nothing found, falls into the failure below instead of using up the timeout.
                return mChild.state() == QProcess::NotRunning;
            },
            timeoutMs);
        // Recorded without stopping the test, since this function returns a value. Callers either
        // assert on the result or go on with an empty list.
        if (!found)
            ADD_FAILURE() << "no " << word.toStdString()
                          << " from the child: " << mChild.readAllStandardError().toStdString();
        return found;
    }
    // Only queues the bytes; QProcess sends them while the event loop runs, which the following
    // line() or pause() sees to.
    void command(const QString &text) { mChild.write((text + QLatin1Char('\n')).toUtf8()); }
    bool start(int captureId)
    {
        command(QStringLiteral("start %1").arg(captureId));
        const auto started = line(QStringLiteral("STARTED"));
        return started && started->value(1) == QLatin1String("1");
    }
    // When no answer comes the list is empty and value(n) an empty string, which equals neither
    // "0" nor "1", so the comparisons in the tests fail and do not pass by accident.
    QStringList report()
    {
        command(QStringLiteral("report"));
        return line(QStringLiteral("REPORT")).value_or(QStringList());
    }
    // A pointer path with the button held, in steps, as a hand would drag.
    void drag(QPoint from, QPoint to)
    {
        mX->movePointer(from);
        waitForPointer(from);
        mX->pressButton(1, true);
        // The shape must have begun at the starting point before the pointer moves on; with the
        // press still unread, the tool could start it from a later position.
        waitForState([](const QStringList &state) { return state.value(3) == QLatin1String("1"); });
        for (int step = 1; step <= 8; ++step) {
            // Multiplying before dividing keeps the steps even and makes the last one land exactly
            // on the end. From (100, 120) to (300, 270) the first step adds (25, 19), the 18.75
            // being rounded, and the eighth adds the full (200, 150).
            const QPoint at = from + (to - from) * step / 8;
            mX->movePointer(at);
            waitForPointer(at);
        }
        mX->pressButton(1, false);
        // No pending shape any more means that the tool has handled the release, so a report made
        // after this counts the new area.
        waitForState([](const QStringList &state) { return state.value(3) == QLatin1String("0"); });
    }
    // What a click changes depends on the session, so this waits only a moment. Callers that need
    // its effect wait for the matching state themselves.
    void click(QPoint at)
    {
        mX->movePointer(at);
        waitForPointer(at);
        mX->pressButton(1, true);
        mX->pressButton(1, false);
        pause();
    }
    // The tool handles the server's events as they come; a loaded machine may let several pile up, so
    // each step waits until the tool has seen it, as a user's next move would come after it.
    void waitForState(const std::function<bool(const QStringList &)> &holds)
    {
        bool reached = false;
        // Asks up to 200 times with a pause of some 60 milliseconds after each miss, so at least
        // twelve seconds pass before it gives up. Giving up records a failure but lets the test
        // run on.
        for (int attempt = 0; attempt < 200 && !reached; ++attempt) {
            command(QStringLiteral("state"));
            const auto state = line(QStringLiteral("STATE"));
            reached = state && holds(*state);
            if (!reached)
                pause();
        }
        EXPECT_TRUE(reached);
    }
    void waitForPointer(QPoint root)
    {
        // Screen space: y up from the bottom of the 800-pixel-high display.
        waitForState([root](const QStringList &state) {
            // A root y of 120 must come back as 680. One pixel of slack on each axis allows for
            // the conversion between the two coordinate systems.
            return std::abs(state.value(1).toDouble() - root.x()) <= 1.0 &&
                   std::abs(state.value(2).toDouble() - (800 - root.y())) <= 1.0;
        });
    }
    void key(uint32_t keysym)
    {
        ASSERT_TRUE(testsupport::pressKeys(mX->displayName(), {keysym}));
        pause();
    }
    // Lets the child see what the server sent it.
    void pause()
    {
        mX->sync();
        QElapsedTimer clock;
        clock.start();
        testsupport::spinUntil([&] { return clock.elapsed() > 60; }, 1000);
    }
    // Whether the child's capture state ends (it may still be finishing the capture when asked first).
    bool captureStateEnds()
    {
        // The picture is reported before the capture state is necessarily over, so a single
        // question right after RESULT could still find the bit set.
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (report().value(3) == QLatin1String("0"))
                return true;
            pause();
        }
        return false;
    }
    // Whether another client can take the keyboard and the pointer: nothing of the tool holds them.
    bool inputIsFree()
    {
        bool free = false;
        // Both grabs must succeed in the same round. Whatever was obtained is given back at once,
        // so a retry does not run into the test's own grab and later steps find the input free.
        testsupport::spinUntil([&] {
            const bool keyboard = mX->grabKeyboard();
            const bool pointer = mX->grabPointer();
            if (keyboard)
                mX->ungrabKeyboard();
            if (pointer)
                mX->ungrabPointer();
            free = keyboard && pointer;
            return free;
        });
        return free;
    }
    // The top-level window a click at the pointer would go to, as the server finds it (input shapes
    // included).
    uint32_t topLevelWindowUnderThePointer() const
    {
        xcb_connection_t *c = mX->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // The reply's child is the root's direct child under the pointer. The pattern windows have
        // no window manager frame around them, so it can be compared with the id patternWindow
        // returned. It is 0 over the bare root or when the query fails.
        xcb_query_pointer_reply_t *reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        const uint32_t child = reply ? reply->child : 0;
        // xcb allocates replies with malloc, so they are released with free, which also accepts
        // the null of a failed query.
        free(reply);
        return child;
    }
    // A window capture of the window at the point, clicked and taken with Return: the child's result line.
    std::optional<QStringList> captureWindowAt(QPoint at)
    {
        if (!start(3))
            return std::nullopt;
        // The pointer first comes to rest on the window, then the click goes one pixel further, so
        // the tool gets a move onto the window and another within it before the button.
        mX->movePointer(at);
        pause();
        click(at + QPoint(1, 1));
        // Return takes what has been chosen, so the window must already count as a chosen shape.
        waitForState([](const QStringList &state) { return state.value(4) == QLatin1String("1"); });
        key(kReturnKeysym);
        return line(QStringLiteral("RESULT"));
    }
    // The colours depend on the seed and on the position within the window, not on the screen. A
    // full-screen pattern therefore uses screen coordinates, while screen point (260, 340) in a
    // window at (200, 150) has the colour of its pixel (60, 190). A window made later lies above
    // earlier ones.
    uint32_t patternWindow(QRect rect, int seed, const QString &title = {})
    {
        testsupport::XvfbServer::Window window;
        window.rect = rect;
        window.pixel = [seed](int x, int y) { return testsupport::patternPixel(x, y, seed); };
        window.title = title;
        window.overrideRedirect = true; // placed exactly where asked, with no frame
        return mX->createWindow(window);
    }

    std::unique_ptr<testsupport::XvfbServer> mX;
    QTemporaryDir mOut;
    QProcess mChild;
};

} // namespace

TEST_F(RKSelectCaptureControllerTest, ARectangleDraggedOutGivesExactlyThosePixelsAndLetsTheInputGo)
{
    patternWindow(QRect(0, 0, 1280, 800), 3);
    startChild();
    ASSERT_TRUE(start(1));
    drag(QPoint(100, 120), QPoint(300, 270));
    EXPECT_EQ(report().value(1), QStringLiteral("1"));
    key(kReturnKeysym);
    const auto result = line(QStringLiteral("RESULT"));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->value(1), QStringLiteral("1"));
    const QImage picture(result->value(2));
    // 300 - 100 by 270 - 120: the end point of the drag lies just outside the picture, whose last
    // pixel (199, 149) is screen pixel (299, 269).
    ASSERT_EQ(picture.size(), QSize(200, 150));
    // The four corners would show a picture shifted by even one pixel; the fifth point checks the
    // inside.
    for (const QPoint p : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 149), QPoint(199, 149), QPoint(57, 91)})
        EXPECT_EQ(picture.pixel(p), testsupport::patternPixel(100 + p.x(), 120 + p.y(), 3))
            << p.x() << "," << p.y();
    EXPECT_TRUE(inputIsFree());
    // Asked last and with retries, because the result line may arrive while the child is still
    // finishing the capture.
    EXPECT_TRUE(captureStateEnds());
}

TEST_F(RKSelectCaptureControllerTest, AnEllipsesCornersAreTransparentAndEscapeMidPolygonCancels)
{
    patternWindow(QRect(0, 0, 1280, 800), 4);
    startChild();
    ASSERT_TRUE(start(2));
    drag(QPoint(400, 300), QPoint(600, 400));
    key(kReturnKeysym);
    const auto result = line(QStringLiteral("RESULT"));
    ASSERT_TRUE(result);
    const QImage ellipse(result->value(2));
    ASSERT_EQ(ellipse.size(), QSize(200, 100));
    // The ellipse has half axes of 100 and 50. Pixel (1, 1) lies about 99 and 49 from the centre,
    // and 0.98 + 0.96 is well above 1, so it is outside the curve though inside the picture.
    EXPECT_EQ(qAlpha(ellipse.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(ellipse.pixel(198, 98)), 0);
    EXPECT_EQ(ellipse.pixel(100, 50), testsupport::patternPixel(500, 350, 4));
    EXPECT_TRUE(inputIsFree());

    // A second session in the same child, which also shows that the first one left it able to
    // start again.
    ASSERT_TRUE(start(4));
    click(QPoint(200, 200));
    click(QPoint(400, 220));
    // Three corners are set but the polygon is not closed, so Escape comes while the shape is
    // still being drawn.
    click(QPoint(300, 400));
    key(kEscapeKeysym);
    EXPECT_TRUE(line(QStringLiteral("CANCELLED")));
    EXPECT_TRUE(inputIsFree());
    EXPECT_TRUE(captureStateEnds());
}

TEST_F(RKSelectCaptureControllerTest, AWindowIsCapturedWithItsOwnPixelsEvenWhereItIsCovered)
{
    patternWindow(QRect(0, 0, 1280, 800), 1);
    const uint32_t target = patternWindow(QRect(200, 150, 300, 200), 5, QStringLiteral("Target"));
    // It starts at (420, 300), which is (220, 150) within the target. The point clicked below,
    // (260, 200), is outside it.
    patternWindow(QRect(420, 300, 200, 200), 6); // covers the target's bottom-right corner
    ASSERT_NE(target, 0u);
    startChild();
    const auto result = captureWindowAt(QPoint(260, 200));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->value(1), QStringLiteral("1"));
    EXPECT_EQ(result->value(3), QStringLiteral("Target"));
    const QImage window(result->value(2));
    ASSERT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.pixel(10, 10), testsupport::patternPixel(10, 10, 5));
    // Under the covering window the target's own pixels.
    EXPECT_EQ(window.pixel(290, 190), testsupport::patternPixel(290, 190, 5));
    EXPECT_TRUE(inputIsFree());
}

// A recording's window over the window pointed at is no window to capture: the one below it is taken.
TEST_F(RKSelectCaptureControllerTest, AWindowCaptureNeverPicksTheRecordingsWindow)
{
    patternWindow(QRect(0, 0, 1280, 800), 1);
    const uint32_t target = patternWindow(QRect(200, 150, 300, 200), 5, QStringLiteral("Target"));
    ASSERT_NE(target, 0u);
    startChild();
    // Covers x 230 to 349 and y 170 to 259, so both the first stop at (260, 200) and the click at
    // (261, 201) fall on it. It is made after the target and therefore lies above it.
    command(QStringLiteral("recordwindow 230 170 120 90"));
    ASSERT_TRUE(line(QStringLiteral("OK")));
    const auto result = captureWindowAt(QPoint(260, 200));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->value(1), QStringLiteral("1"));
    EXPECT_EQ(result->value(3), QStringLiteral("Target"));
    EXPECT_EQ(QImage(result->value(2)).size(), QSize(300, 200));
}

TEST_F(RKSelectCaptureControllerTest, TheLastAreaIsRecalledOnlyIntoASessionOfTheSameShape)
{
    patternWindow(QRect(0, 0, 1280, 800), 2);
    startChild();
    command(QStringLiteral("remember 1"));
    ASSERT_TRUE(line(QStringLiteral("OK")));
    ASSERT_TRUE(start(1));
    drag(QPoint(100, 100), QPoint(250, 200));
    // The session ends without a picture, and the area is to be remembered all the same.
    key(kEscapeKeysym);
    ASSERT_TRUE(line(QStringLiteral("CANCELLED")));
    EXPECT_EQ(report().value(2), QStringLiteral("1")); // remembered

    ASSERT_TRUE(start(1));
    // Nothing has been dragged in this session yet, so the one shape can only be the recalled one.
    EXPECT_EQ(report().value(1), QStringLiteral("1")); // the rectangle is back
    key(kReturnKeysym);
    const auto result = line(QStringLiteral("RESULT"));
    ASSERT_TRUE(result);
    const QImage recalled(result->value(2));
    EXPECT_EQ(recalled.size(), QSize(150, 100));
    // The matching size alone would not show that the area came back to its old place; its first
    // pixel has to be that of screen point (100, 100).
    EXPECT_EQ(recalled.pixel(0, 0), testsupport::patternPixel(100, 100, 2));

    ASSERT_TRUE(start(2)); // an ellipse session forgets the rectangle
    const QStringList ellipse = report();
    // Neither a shape in the new session nor a stored area: the old one is dropped from the
    // settings, not merely left out of this session.
    EXPECT_EQ(ellipse.value(1), QStringLiteral("0"));
    EXPECT_EQ(ellipse.value(2), QStringLiteral("0"));
    key(kEscapeKeysym);
    EXPECT_TRUE(line(QStringLiteral("CANCELLED")));
    EXPECT_TRUE(inputIsFree());
}

TEST_F(RKSelectCaptureControllerTest, AnOpenMenuIsCapturedWithItsOwnPixels)
{
    patternWindow(QRect(0, 0, 1280, 800), 7);
    startChild();
    command(QStringLiteral("menu"));
    const auto shown = line(QStringLiteral("MENU"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->value(2), QStringLiteral("1")); // our own menu closed, the overlay holds the input
    EXPECT_EQ(shown->value(3), QStringLiteral("0"));
    ASSERT_EQ(shown->value(4), QStringLiteral("1")); // the menu was on the screen as drawn
    const QImage reference(shown->value(1));
    ASSERT_FALSE(reference.isNull());
    // No click goes before it: the menu is already the chosen shape when the overlay comes up, and
    // Return alone takes it.
    key(kReturnKeysym);
    const auto result = line(QStringLiteral("RESULT"));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->value(1), QStringLiteral("1"));
    const QImage picture(result->value(2));
    // A fatal check, because the loops below read both pictures at the same coordinates.
    ASSERT_EQ(picture.size(), reference.size());
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            differing += picture.pixel(x, y) != reference.pixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(inputIsFree());
    EXPECT_TRUE(captureStateEnds());
}

// X keycodes of the standard keyboard map.
constexpr int kAltKeycode = 64;
constexpr int kShiftKeycode = 50;

TEST_F(RKSelectCaptureControllerTest, OptionAloneSwitchesToWindowPickingUntilItIsReleased)
{
    patternWindow(QRect(0, 0, 1280, 800), 1);
    patternWindow(QRect(600, 400, 300, 200), 8, QStringLiteral("Picked"));
    startChild();
    ASSERT_TRUE(start(1));
    drag(QPoint(100, 100), QPoint(200, 180));

    // Shift goes down first and, below, comes up last, so that at no moment is Alt held alone.
    mX->pressKey(kShiftKeycode, true);
    mX->pressKey(kAltKeycode, true);
    // Nothing is supposed to change here, so there is no state to wait for. The pauses, some 300
    // milliseconds in all, give a wrong switch the time to show.
    for (int i = 0; i < 5; ++i)
        pause();
    EXPECT_EQ(report().value(4), QStringLiteral("2")); // with Shift: still drawing areas
    mX->pressKey(kAltKeycode, false);
    mX->pressKey(kShiftKeycode, false);
    pause();

    mX->pressKey(kAltKeycode, true);
    // Picking must be on before the pointer moves and clicks; while areas are still being drawn,
    // the click would not choose the window.
    waitForState([](const QStringList &state) { return state.value(5) == QLatin1String("1"); });
    mX->movePointer(QPoint(700, 450));
    pause();
    click(QPoint(701, 451));
    waitForState([](const QStringList &state) { return state.value(4) == QLatin1String("2"); });
    // Releasing the key must bring back area drawing without losing the window chosen meanwhile,
    // which the two report values check.
    mX->pressKey(kAltKeycode, false);
    waitForState([](const QStringList &state) { return state.value(5) == QLatin1String("2"); });
    const QStringList back = report();
    EXPECT_EQ(back.value(4), QStringLiteral("2"));
    EXPECT_EQ(back.value(1), QStringLiteral("2")); // the area and the window

    key(kReturnKeysym);
    const auto result = line(QStringLiteral("RESULT"));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->value(1), QStringLiteral("2"));
    // In the order chosen: the area, then the window.
    EXPECT_EQ(QImage(result->value(2)).size(), QSize(100, 80));
    // With two results the line reads RESULT, 2, path, title, path, title. The area's title holds
    // its place even when empty, because the split keeps empty words, so the window's path is word
    // 4 and its title word 5.
    EXPECT_EQ(result->value(5), QStringLiteral("Picked"));
    const QImage window(result->value(4));
    ASSERT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.pixel(5, 5), testsupport::patternPixel(5, 5, 8));
    EXPECT_TRUE(inputIsFree());
}

TEST_F(RKSelectCaptureControllerTest, TheCloseBoxRemovesTheActiveAreaAndCommandZBringsItBack)
{
    patternWindow(QRect(0, 0, 1280, 800), 9);
    startChild();
    ASSERT_TRUE(start(1));
    drag(QPoint(100, 120), QPoint(300, 270));
    // The new area is the active one, its close box half a box in from its top-left corner.
    click(QPoint(112, 132));
    // The click must remove the area and must not begin a new one, so the count goes from one to
    // none.
    waitForState([](const QStringList &state) { return state.value(4) == QLatin1String("0"); });
    // For plain letters the X keysym is the character code, so 'z' can be passed as it is.
    ASSERT_TRUE(testsupport::pressKeys(mX->displayName(), {kControlKeysym, 'z'}));
    waitForState([](const QStringList &state) { return state.value(4) == QLatin1String("1"); });
    key(kReturnKeysym);
    const auto result = line(QStringLiteral("RESULT"));
    ASSERT_TRUE(result);
    // The size of the first drag: the area came back as it was, not as a new or empty one.
    EXPECT_EQ(QImage(result->value(2)).size(), QSize(200, 150));
    EXPECT_TRUE(inputIsFree());
}

TEST_F(RKSelectCaptureControllerTest, TheMenuHotKeyWithNoMenuOpenShowsNothingAndEndsTheCaptureState)
{
    startChild();
    command(QStringLiteral("nomenu"));
    // The main application hears that the capture ended.
    EXPECT_TRUE(line(QStringLiteral("CANCELLED")));
    // Read after CANCELLED, because line() drops what it passes. The test therefore also requires
    // that the delegate is told before captureWithId returns.
    const auto shown = line(QStringLiteral("NOMENU"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->value(1), QStringLiteral("0"));
    EXPECT_EQ(shown->value(2), QStringLiteral("0"));
    EXPECT_TRUE(inputIsFree());
}

TEST_F(RKSelectCaptureControllerTest,
       TheTipsNameTheShapeAndWhatMWouldDoAndTheCoordinatesShowTheSizeBeingDrawn)
{
    patternWindow(QRect(0, 0, 1280, 800), 10);
    startChild();
    command(QStringLiteral("remember 0"));
    ASSERT_TRUE(line(QStringLiteral("OK")));
    ASSERT_TRUE(start(1));
    // Asks once and reads both lines in the order they are written; reading COORDINATES first
    // would lose the TIPS line.
    const auto tips = [this] {
        command(QStringLiteral("tips"));
        const QString text =
            line(QStringLiteral("TIPS")).value_or(QStringList()).mid(1).join(QLatin1Char(' '));
        const QString coordinates = line(QStringLiteral("COORDINATES")).value_or(QStringList()).value(1);
        return std::make_pair(text, coordinates);
    };
    const QString rectangle = platform::localized(QStringLiteral("RECTANGLE_CAPTURE_TOOLTIP"));
    QString magnifier = platform::localized(QStringLiteral("MAGNIFIER_TOOPTIP"));
    // The text has one placeholder, filled with what pressing m would do: OFF while the magnifier
    // is on, ON while it is off.
    const QString off =
        QString(magnifier).replace(QStringLiteral("%@"), platform::localized(QStringLiteral("OFF")));
    const QString on =
        QString(magnifier).replace(QStringLiteral("%@"), platform::localized(QStringLiteral("ON")));
    // The magnifier's setting at the start is not fixed by the test. It is read from the text, and
    // the checks then ask only that m turns it round.
    const bool magnifierWasOn = tips().first.endsWith(off);
    EXPECT_EQ(tips().first, rectangle + QLatin1Char('|') + (magnifierWasOn ? off : on));
    key('m');
    EXPECT_EQ(tips().first, rectangle + QLatin1Char('|') + (magnifierWasOn ? on : off));

    // While the area is dragged out the coordinates panel shows its size, four blanks apart.
    mX->movePointer(QPoint(100, 100));
    waitForPointer(QPoint(100, 100));
    mX->pressButton(1, true);
    waitForState([](const QStringList &state) { return state.value(3) == QLatin1String("1"); });
    mX->movePointer(QPoint(340, 190));
    waitForPointer(QPoint(340, 190));
    // From (100, 100) to (340, 190) is 240 by 90. The child has turned each blank into an
    // underscore, hence the four in a row.
    EXPECT_EQ(tips().second, QStringLiteral("W:_240____H:_90"));
    mX->pressButton(1, false);
    waitForState([](const QStringList &state) { return state.value(3) == QLatin1String("0"); });

    key('c'); // an ellipse has no magnifier line
    EXPECT_EQ(tips().first, platform::localized(QStringLiteral("CIRCLE_CAPTURE_TOOLTIP")));
    key(kEscapeKeysym);
    EXPECT_TRUE(line(QStringLiteral("CANCELLED")));
}

TEST_F(RKSelectCaptureControllerTest, RepaintingOnlyWhatChangedLeavesTheSamePixelsAsAWholeRepaint)
{
    patternWindow(QRect(0, 0, 1280, 800), 11);
    const uint32_t chosen = patternWindow(QRect(200, 150, 360, 240), 12, QStringLiteral("Chosen"));
    // It overlaps the chosen window from (480, 300) to its corner near (560, 390). The last checks
    // look at a point in that overlap.
    patternWindow(QRect(480, 300, 300, 220), 13, QStringLiteral("Above")); // covers the chosen one's corner
    ASSERT_NE(chosen, 0u);
    startChild();
    command(QStringLiteral("remember 0"));
    ASSERT_TRUE(line(QStringLiteral("OK")));
    ASSERT_TRUE(start(1));
    const auto moveTo = [this](QPoint at) {
        mX->movePointer(at);
        waitForPointer(at);
    };
    // Option held: the highlight follows the pointer from window to window; a click chooses one.
    mX->pressKey(kAltKeycode, true);
    waitForState([](const QStringList &state) { return state.value(5) == QLatin1String("1"); });
    // In order: the full-screen window, the one above, the chosen one, and one more pixel within
    // the chosen one. Each change of window makes the overlay repaint the highlight it leaves and
    // the one it enters.
    for (const QPoint at : {QPoint(900, 650), QPoint(600, 400), QPoint(300, 200), QPoint(301, 201)})
        moveTo(at);
    mX->pressButton(1, true);
    mX->pressButton(1, false);
    waitForState([](const QStringList &state) { return state.value(4) == QLatin1String("1"); });
    // The highlight moves over the window above and then off both small windows, so what it leaves
    // behind would show in the comparison.
    moveTo(QPoint(650, 450));
    moveTo(QPoint(1000, 100));
    mX->pressKey(kAltKeycode, false);
    waitForState([](const QStringList &state) { return state.value(5) == QLatin1String("2"); });
    // Areas again: the crosshair crosses the chosen window, which becomes the active one with its close
    // box and command panel, and leaves it.
    for (const QPoint at : {QPoint(990, 110), QPoint(700, 260), QPoint(420, 300), QPoint(430, 310),
                            QPoint(250, 500), QPoint(100, 700), QPoint(560, 160)})
        moveTo(at);
    command(QStringLiteral("compare"));
    const auto compared = line(QStringLiteral("COMPARE"));
    ASSERT_TRUE(compared);
    // More than 512,000 pixels must really have been compared. With no overlay windows, or with
    // panels over everything, zero differences would mean nothing.
    EXPECT_GT(compared->value(2).toInt(), 1280 * 800 / 2);
    EXPECT_EQ(compared->value(1), QStringLiteral("0"));

    // The chosen window shows clear where nothing lies above it; the window above keeps its darkening.
    const QImage screen(compared->value(3));
    ASSERT_FALSE(screen.isNull());
    // Screen point (260, 340) less the window's origin (200, 150) gives its pixel (60, 190).
    EXPECT_EQ(screen.pixel(260, 340) & 0xffffff, testsupport::patternPixel(60, 190, 12) & 0xffffff);
    const QRgb above = testsupport::patternPixel(40, 40, 13);
    // (520, 340) is pixel (40, 40) of the window above, and lies within the chosen window's
    // rectangle as well. Choosing the lower window must not clear this part of the upper one.
    const QRgb shown = screen.pixel(520, 340);
    EXPECT_NE(shown & 0xffffff, above & 0xffffff);
    // The overlay darkens to half: a red of 200 is to show as about 100, with 2 either way for
    // rounding.
    EXPECT_NEAR(qRed(shown), qRed(above) / 2, 2);
    EXPECT_NEAR(qGreen(shown), qGreen(above) / 2, 2);
    key(kEscapeKeysym);
    EXPECT_TRUE(line(QStringLiteral("CANCELLED")));
}

TEST_F(RKSelectCaptureControllerTest,
       TheWindowCaptureHintShowsUntilItHasOnceFadedThenTheShapesTipsTakeItsPlace)
{
    patternWindow(QRect(0, 0, 1280, 800), 14);
    startChild();
    // The child switches the tips off when it starts, so this test has to turn them on before the
    // first session.
    command(QStringLiteral("setting %1 1").arg(kShowKeyBoardTips));
    ASSERT_TRUE(line(QStringLiteral("OK")));
    const auto panels = [this] {
        command(QStringLiteral("panels"));
        return line(QStringLiteral("PANELS")).value_or(QStringList());
    };
    const auto moveTo = [this](QPoint at) {
        mX->movePointer(at);
        waitForPointer(at);
    };
    // The same polling as waitForState, but on the PANELS answer and with twice the attempts,
    // since a fade takes its time. It returns the outcome and leaves the check to the caller.
    const auto until = [&](const std::function<bool(const QStringList &)> &holds) {
        bool reached = false;
        for (int attempt = 0; attempt < 400 && !reached; ++attempt) {
            reached = holds(panels());
            if (!reached)
                pause();
        }
        return reached;
    };
    const QString hint = QStringLiteral("Press and hold \"Alt\" to switch to Object Capture Mode")
                             .replace(QLatin1Char(' '), QLatin1Char('_'));

    // The first session ever: the hint, centred on the main screen, until it has faded.
    ASSERT_TRUE(start(1));
    moveTo(QPoint(300, 300));
    QStringList shown = panels();
    EXPECT_EQ(shown.value(1), QStringLiteral("1"));
    EXPECT_NEAR(shown.value(2).toInt(), 640, 2);
    EXPECT_NEAR(shown.value(3).toInt(), 400, 2);
    // The flag must still be unset while the hint is showing. The test thus needs settings in
    // which the hint has never been seen.
    EXPECT_EQ(shown.value(4), QStringLiteral("0"));
    EXPECT_EQ(shown.value(7), hint);
    // Both must hold in one answer: the panel is gone and the hint is marked as seen. Only then
    // may the next session leave it out.
    EXPECT_TRUE(until([](const QStringList &state) {
        return state.value(1) == QLatin1String("0") && state.value(4) == QLatin1String("1");
    }));
    key(kEscapeKeysym);
    ASSERT_TRUE(line(QStringLiteral("CANCELLED")));

    // Later sessions: the shape's tips, placed by the tips' own rules, never the hint again.
    ASSERT_TRUE(start(1));
    moveTo(QPoint(300, 300));
    // A second move within the session, so that the tips' position is judged after they have
    // followed the pointer and not on their first showing.
    moveTo(QPoint(320, 310));
    shown = panels();
    EXPECT_EQ(shown.value(1), QStringLiteral("1"));
    EXPECT_NE(shown.value(7), hint);
    EXPECT_TRUE(shown.value(7).startsWith(platform::localized(QStringLiteral("RECTANGLE_CAPTURE_TOOLTIP"))
                                              .replace(QLatin1Char(' '), QLatin1Char('_'))));
    EXPECT_GT(std::abs(shown.value(3).toInt() - 400), 100) << "still centred on the screen";

    // Window picking names itself once a session, centred, and not again when Option comes back.
    const QString object = platform::localized(QStringLiteral("OBJECT_CAPTURE_TOOLTIP"))
                               .replace(QLatin1Char(' '), QLatin1Char('_'));
    mX->pressKey(kAltKeycode, true);
    waitForState([](const QStringList &state) { return state.value(5) == QLatin1String("1"); });
    moveTo(QPoint(330, 320));
    shown = panels();
    EXPECT_EQ(shown.value(1), QStringLiteral("1"));
    EXPECT_EQ(shown.value(7), object);
    EXPECT_NEAR(shown.value(2).toInt(), 640, 2);
    EXPECT_NEAR(shown.value(3).toInt(), 400, 2);
    // The text has to be gone before Alt is pressed again; otherwise the last check could see the
    // first showing and not a second one.
    EXPECT_TRUE(until([](const QStringList &state) { return state.value(1) == QLatin1String("0"); }));
    mX->pressKey(kAltKeycode, false);
    waitForState([](const QStringList &state) { return state.value(5) == QLatin1String("2"); });
    mX->pressKey(kAltKeycode, true);
    waitForState([](const QStringList &state) { return state.value(5) == QLatin1String("1"); });
    moveTo(QPoint(340, 330));
    moveTo(QPoint(350, 340));
    // The type is back to window picking and the pointer has moved twice, yet the panel stays
    // hidden.
    EXPECT_EQ(panels().value(1), QStringLiteral("0"));
    mX->pressKey(kAltKeycode, false);
    key(kEscapeKeysym);
    EXPECT_TRUE(line(QStringLiteral("CANCELLED")));
}

// The countdown is there to open menus and arrange windows: while it runs, clicks go through the overlay
// and another program can take the keyboard and the pointer; at its end the area is taken.
TEST_F(RKSelectCaptureControllerTest,
       TheCommandPanelsTimerLetsTheInputThroughAndTakesTheAreaOnceTheCountdownEnds)
{
    // The id is kept to recognise the window that the server finds under the pointer once the
    // overlay lets clicks through.
    const uint32_t desktop = patternWindow(QRect(0, 0, 1280, 800), 15);
    startChild();
    command(QStringLiteral("setting %1 2").arg(kCountDowntimer));
    ASSERT_TRUE(line(QStringLiteral("OK")));
    command(QStringLiteral("remember 0"));
    ASSERT_TRUE(line(QStringLiteral("OK")));
    ASSERT_TRUE(start(1));
    drag(QPoint(100, 120), QPoint(300, 270));
    // The pointer is brought back inside the finished area before the panels are asked for,
    // because the timer button's place is known only while the command panel is visible.
    mX->movePointer(QPoint(200, 200));
    waitForPointer(QPoint(200, 200));
    command(QStringLiteral("panels"));
    const QStringList shown = line(QStringLiteral("PANELS")).value_or(QStringList());
    const QPoint timer(shown.value(5).toInt(), shown.value(6).toInt());
    ASSERT_GE(timer.x(), 0) << "no command panel on the area";
    mX->movePointer(timer);
    pause();
    mX->pressButton(1, true);
    mX->pressButton(1, false);
    // The click is read where the pointer is when the child handles it: the pointer stays until it has.
    pause();
    mX->movePointer(QPoint(150, 150));
    // (150, 150) is inside the area and under the overlay, so the server finds the desktop window
    // there only if the overlay no longer takes clicks. The limit is short because this has to be
    // seen while the countdown runs.
    EXPECT_TRUE(testsupport::spinUntil([&] { return topLevelWindowUnderThePointer() == desktop; }, 2000))
        << topLevelWindowUnderThePointer() << " " << desktop;
    EXPECT_TRUE(inputIsFree());
    // Shows that the two checks above were made during the countdown: after the capture they would
    // hold anyway and prove nothing.
    EXPECT_NE(report().value(3), QStringLiteral("0")) << "the countdown had already ended";
    // No key has been pressed since the timer button, so this result comes from the end of the
    // countdown alone.
    const auto result = line(QStringLiteral("RESULT"));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->value(1), QStringLiteral("1"));
    // The area itself: neither the countdown nor the overlay is in the picture.
    const QImage picture(result->value(2));
    ASSERT_EQ(picture.size(), QSize(200, 150));
    // Two opposite corners, then points in the middle and towards the lower right, where something
    // drawn over the area would change the pattern's colours.
    for (const QPoint p : {QPoint(0, 0), QPoint(199, 149), QPoint(120, 75), QPoint(190, 140)})
        EXPECT_EQ(picture.pixel(p), testsupport::patternPixel(100 + p.x(), 120 + p.y(), 15))
            << p.x() << "," << p.y();
    EXPECT_TRUE(inputIsFree());
    EXPECT_TRUE(captureStateEnds());
}
