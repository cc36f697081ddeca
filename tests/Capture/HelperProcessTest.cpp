// The main application's end of the link against the real helper program: starting it, replacing a copy
// from another place or of another version, relaunching it after it died, capture requests, and the quit.
#include "Capture/RKCaptureAndRecordProcessHandler.h"
#include "Capture/RKCaptureProcessHandlerDelegate.h"
#include "Global Declarations/RKAppStatus.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/RunningProcesses.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/IPC/IpcConnection.h"
#include "support/LinkTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <csignal>

namespace {

class RecordingShell : public RKCaptureProcessHandlerDelegate {
public:
    bool isApplicationWindowVisible() const override { return windowVisible; }
    bool isApplicationActive() const override { return true; }
    void orderOutApplicationWindow() override
    {
        windowVisible = false;
        ++orderedOut;
    }
    void showRavik() override
    {
        windowVisible = true;
        ++shown;
    }
    QWidget *mainWindowForSheets() const override { return window; }
    void showShortcutPreference() override { ++shortcutPreferenceShown; }
    bool windowVisible = true;
    int orderedOut = 0;
    int shown = 0;
    int shortcutPreferenceShown = 0;
    QWidget *window = nullptr;
};

class HelperProcess : public IpcTest {
protected:
    void SetUp() override
    {
        IpcTest::SetUp();
        qputenv("RAVIK_HELPER_PATH", RAVIK_HELPER_PROGRAM);
        // The helper, should it want the main application, starts nothing.
        qputenv("RAVIK_APPLICATION_PATH", "/bin/true");
        // The helpers started here take no hot keys on whatever display this machine has.
        mSavedDisplay = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        defaults = std::make_unique<platform::UserDefaults>(
            QStringLiteral("com.brightfold.Ravik.test%1").arg(++sCount));
        defaults->setObject(1, QStringLiteral("ShowRavikAfterCapture"));
        handler = RKCaptureAndRecordProcessHandler::captureRecordProcessHandler();
        handler->reset();
        handler->setUserDefaults(defaults.get());
        handler->setConnectDelays(0.05, 0.3);
        handler->setMDelegate(&shell);
    }

    void TearDown() override
    {
        handler->reset();
        handler->setMDelegate(nullptr);
        handler->setUserDefaults(nullptr);
        // Every helper of this test's session, and only those.
        for (const auto &helper : sessionHelpers())
            ::kill(pid_t(helper.processId), SIGKILL);
        testsupport::spinUntil([this] { return sessionHelpers().isEmpty(); });
        qunsetenv("RAVIK_HELPER_PATH");
        if (!mSavedDisplay.isEmpty())
            qputenv("DISPLAY", mSavedDisplay);
        qunsetenv("RAVIK_APPLICATION_PATH");
        IpcTest::TearDown();
    }

    QList<platform::RunningProcess> sessionHelpers() const
    {
        QList<platform::RunningProcess> found;
        for (const auto &p : platform::runningProcessesNamed(QStringLiteral("RavikHelper")))
            if (platform::processEnvironmentValue(p.processId, QStringLiteral("XDG_RUNTIME_DIR")) ==
                mRuntime.path())
                found.append(p);
        return found;
    }

    // The handler connects once, a short delay after it started the helper; a helper that registers its
    // name later (a loaded machine) is reached by the next connection attempt, as the next request would
    // make it. The handler's own attempt comes first.
    bool linked()
    {
        if (testsupport::spinUntil([this] { return handler->isLinkValid(); }, 1000))
            return true;
        for (int attempt = 0; attempt < 60; ++attempt) {
            if (!sessionHelpers().isEmpty())
                handler->registerConnection();
            if (testsupport::spinUntil([this] { return handler->isLinkValid(); }, 250))
                return true;
        }
        return false;
    }

    static inline int sCount = 0;
    QByteArray mSavedDisplay;
    std::unique_ptr<platform::UserDefaults> defaults;
    RKCaptureAndRecordProcessHandler *handler = nullptr;
    RecordingShell shell;
};

} // namespace

TEST_F(HelperProcess, StartLaunchesTheHelperLinksAndStopsItAtQuit)
{
    ASSERT_TRUE(sessionHelpers().isEmpty());
    handler->launchProcess();
    ASSERT_TRUE(linked());
    ASSERT_EQ(sessionHelpers().size(), 1);
    EXPECT_EQ(defaults->stringForKey(kRunningCaptureAppVersion),
              RKCaptureAndRecordProcessHandler::helperVersionAt(RAVIK_HELPER_PROGRAM));
    EXPECT_FALSE(defaults->stringForKey(kRunningCaptureAppVersion).isEmpty());

    // A capture this helper cannot take comes back as cancelled: the window is back, the status bit gone.
    handler->captureWithId(1);
    EXPECT_EQ(shell.orderedOut, 1);
    EXPECT_TRUE(testsupport::spinUntil([this] { return shell.shown == 1; }));
    EXPECT_FALSE(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kStillCaptureStatus);
    EXPECT_EQ(handler->lastCaptureMode(), -2);

    handler->terminateProcess(true, {});
    EXPECT_TRUE(testsupport::spinUntil([this] { return sessionHelpers().isEmpty(); }, 10000));
}

TEST_F(HelperProcess, QuitLeavesTheHelperRunningWhenAskedAndItStillServesAlone)
{
    handler->launchProcess();
    ASSERT_TRUE(linked());
    handler->terminateProcess(false, {});
    EXPECT_FALSE(handler->isLinkValid());
    // A call over a link of its own, answered after the helper took in that the main application went.
    const auto alone = platform::IpcConnection::connectToName(kRavikClientConnectionName);
    ASSERT_TRUE(alone) << "the helper stays for hot keys and captures";
    EXPECT_TRUE(alone->call(RKCaptureAndRecordProtocol::getAppStatus).ok);
    ASSERT_EQ(sessionHelpers().size(), 1) << "the helper stays for hot keys and captures";

    // The next start finds it, keeps it (same place and version) and links to it.
    const qint64 pid = sessionHelpers().first().processId;
    handler->reset();
    handler->launchProcess();
    ASSERT_TRUE(linked());
    ASSERT_EQ(sessionHelpers().size(), 1);
    EXPECT_EQ(sessionHelpers().first().processId, pid);
}

TEST_F(HelperProcess, HelperFromAnotherPlaceOrOfAnotherVersionIsReplaced)
{
    // A copy of the helper elsewhere (an older installation).
    const QString elsewhere = QDir(mRuntime.path()).filePath(QStringLiteral("old/RavikHelper"));
    QDir().mkpath(QFileInfo(elsewhere).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(RAVIK_HELPER_PROGRAM), elsewhere));
    QProcess *old = startPeer({}, false, elsewhere);
    ASSERT_TRUE(testsupport::spinUntil([this] { return sessionHelpers().size() == 1; }));

    handler->launchProcess();
    EXPECT_TRUE(testsupport::spinUntil([old] { return old->state() == QProcess::NotRunning; }));
    ASSERT_TRUE(linked());
    const auto helpers = sessionHelpers();
    ASSERT_EQ(helpers.size(), 1);
    EXPECT_EQ(QFileInfo(helpers.first().executablePath).canonicalFilePath(),
              QFileInfo(QStringLiteral(RAVIK_HELPER_PROGRAM)).canonicalFilePath());

    // The same place, but a stored version that differs: replaced as well.
    handler->reset();
    const qint64 before = helpers.first().processId;
    defaults->setObject(QStringLiteral("2.9.0"), kRunningCaptureAppVersion);
    handler->launchProcess();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            const auto now = sessionHelpers();
            return now.size() == 1 && now.first().processId != before;
        },
        15000));
    ASSERT_TRUE(linked());
    EXPECT_NE(defaults->stringForKey(kRunningCaptureAppVersion), QStringLiteral("2.9.0"));
}

// A helper of this place and version found at the start is kept; when it is gone by the time the link is
// made (it was quitting, as one does when the main application it served let go of it), another is
// started rather than leaving the session without hot keys.
TEST_F(HelperProcess, AHelperFoundAtTheStartButGoneBeforeTheLinkIsStartedAgain)
{
    defaults->setObject(RKCaptureAndRecordProcessHandler::helperVersionAt(RAVIK_HELPER_PROGRAM),
                        kRunningCaptureAppVersion);
    QProcess *leaving = startPeer({}, false, QStringLiteral(RAVIK_HELPER_PROGRAM));
    ASSERT_TRUE(testsupport::spinUntil([this] { return sessionHelpers().size() == 1; }));
    const qint64 gone = sessionHelpers().first().processId;

    handler->launchProcess();
    leaving->kill();
    ASSERT_TRUE(leaving->waitForFinished(10000));
    ASSERT_TRUE(linked());
    const auto helpers = sessionHelpers();
    ASSERT_EQ(helpers.size(), 1);
    EXPECT_NE(helpers.first().processId, gone);
}

TEST_F(HelperProcess, AHelperThatDiesIsStartedAgainAndARequestMeanwhileLeavesNothingWaiting)
{
    handler->launchProcess();
    ASSERT_TRUE(linked());
    const qint64 before = sessionHelpers().first().processId;
    for (const auto &helper : sessionHelpers())
        ::kill(pid_t(helper.processId), SIGKILL);
    // The death is noticed at once, and the helper is started again.
    ASSERT_TRUE(testsupport::spinUntil([this] { return !handler->isLinkValid(); }));

    shell.shown = 0;
    handler->captureWithId(6);
    // The restarted helper takes the request when it already serves; otherwise the request is dropped
    // and the screen given back at once. Either way nothing waits for a capture that will never come.
    EXPECT_TRUE(testsupport::spinUntil([this] { return shell.shown == 1; }));
    EXPECT_TRUE(testsupport::spinUntil([this] {
        return !(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kStillCaptureStatus) &&
               handler->lastCaptureMode() == -2;
    }));
    // One helper, a new one, linked without another request.
    ASSERT_TRUE(linked());
    const auto helpers = sessionHelpers();
    ASSERT_EQ(helpers.size(), 1);
    EXPECT_NE(helpers.first().processId, before);
    shell.shown = 0;
    handler->captureWithId(6);
    EXPECT_TRUE(testsupport::spinUntil([this] { return shell.shown == 1; }));
}

// A stop, cancel or pause while the helper that records is dead: the helper is started again, the session
// ends here (no status bit refuses the next recording) and the user is told what became of the recording.
TEST_F(HelperProcess, ARecordingRequestThatFindsTheHelperDeadEndsTheSessionAndSaysSo)
{
    QList<platform::ErrorReport> reports;
    platform::setErrorPresenter([&](const platform::ErrorReport &report) { reports.append(report); });
    const struct {
        const char *what;
        std::function<void()> request;
    } requests[] = {
        {"stop", [this] { handler->stopRecording(); }},
        {"cancel", [this] { handler->cancelRecording(); }},
        {"pause", [this] { handler->pauseOrResumeRecordingTemp(1); }},
    };
    handler->launchProcess();
    for (const auto &entry : requests) {
        SCOPED_TRACE(entry.what);
        ASSERT_TRUE(linked());
        RKAppStatus::appStatus()->setAppStatus(RKAppStatus::kRecordingStatus);
        for (const auto &helper : sessionHelpers())
            ::kill(pid_t(helper.processId), SIGKILL);
        ASSERT_TRUE(testsupport::spinUntil([this] { return sessionHelpers().isEmpty(); }));
        const qsizetype before = reports.size();
        entry.request();
        EXPECT_EQ(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingMask, 0);
        EXPECT_TRUE(testsupport::spinUntil([&] { return reports.size() == before + 1; }, 10000));
        ASSERT_EQ(reports.size(), before + 1);
        EXPECT_EQ(reports.last().title, platform::localized(QStringLiteral("Recording_Helper_Ended_Title")));
        EXPECT_EQ(reports.last().message,
                  platform::localized(QStringLiteral("Recording_Helper_Ended_Lost_Message")));
        // Started again, the helper links once more.
        EXPECT_TRUE(testsupport::spinUntil([this] { return !sessionHelpers().isEmpty(); }, 20000));
    }
    platform::setErrorPresenter(nullptr);
}

TEST_F(HelperProcess, MenuCaptureWithoutShortcutAsksForOneOnTheMainWindowAndCapturesNothing)
{
    handler->launchProcess();
    ASSERT_TRUE(linked());
    QWidget mainWindow;
    shell.window = &mainWindow;
    QVariantMap table;
    table.insert(QStringLiteral("Menu Capture"),
                 QVariantMap{{QStringLiteral("ShortCut"), -1},
                             {QStringLiteral("ShortcutString"), QStringLiteral("---")}});
    defaults->setObject(table, QStringLiteral("HotKeysValues"));

    const struct {
        const char *button;
        int shortcutPaneOpened;
    } cases[] = {{"GoToPreference", 1}, {"Cancel", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        shell.shortcutPreferenceShown = 0;
        handler->captureWithId(7);
        auto *alert = qobject_cast<QMessageBox *>(RKHotKeyErrorHandler::sharedErrorHandler()->alert());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->parentWidget(), &mainWindow);
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        EXPECT_EQ(alert->text(), platform::localized(QStringLiteral("MenuAlertTitle")));
        EXPECT_EQ(alert->informativeText(), platform::localized(QStringLiteral("MenuAlertBody")));
        // Nothing of a capture happened: the window stays, no request went out, no status bit is left.
        EXPECT_EQ(shell.orderedOut, 0);
        EXPECT_EQ(handler->lastCaptureMode(), -2);
        EXPECT_FALSE(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kStillCaptureStatus);

        // A second request while the alert is up shows no second one.
        handler->captureWithId(7);
        EXPECT_EQ(RKHotKeyErrorHandler::sharedErrorHandler()->alert(), alert);
        EXPECT_EQ(mainWindow.findChildren<QMessageBox *>().size(), 1);

        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *b : alert->buttons())
            if (b->text() == platform::localized(QString::fromLatin1(c.button)))
                chosen = b;
        ASSERT_NE(chosen, nullptr);
        chosen->click();
        EXPECT_EQ(shell.shortcutPreferenceShown, c.shortcutPaneOpened);
        EXPECT_EQ(RKHotKeyErrorHandler::sharedErrorHandler()->alert(), nullptr);
        EXPECT_TRUE(
            testsupport::spinUntil([&] { return mainWindow.findChildren<QMessageBox *>().isEmpty(); }));
    }
    shell.window = nullptr;
    handler->terminateProcess(true, {});
    EXPECT_TRUE(testsupport::spinUntil([this] { return sessionHelpers().isEmpty(); }, 10000));
}
