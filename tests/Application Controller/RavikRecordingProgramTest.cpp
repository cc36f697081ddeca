// Screen recordings through both real programs: started, stopped, paused and quit as a person does, and
// what is kept when the helper dies on the way.
#include "Application Controller/RavikRecordingFixture.h"
#include "Capture/RKCaptureProtocols.h"
#include "Helper/RKRecordingAssistant.h"
#include "Platform/Audio/AudioStream.h"
#include "Platform/Audio/SoundServer.h"
#include "Platform/IPC/IpcConnection.h"
#include "support/ClickPlayer.h"
#include "support/Media/FlashesAndClicks.h"
#include "support/PulseDaemon.h"
#include "support/RecordingPanelLayout.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>

#include <unistd.h>

using namespace ravikprogram;

void RavikRecording::killTheHelperOnceAFragmentIsWritten(bool settle, double leastSeconds)
{
    QString movie;
    ASSERT_NO_FATAL_FAILURE(startAreaRecording(&movie, settle));
    ASSERT_TRUE(testsupport::spinUntil([&] { return fragmentsOf(movie) >= 1; }, 60000)) << logSoFar().data();
    ASSERT_NO_FATAL_FAILURE(killTheHelper());
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return told(QStringLiteral("Recording_Helper_Ended_Title"),
                        QStringLiteral("Recording_Helper_Ended_Kept_Message"));
        },
        60000))
        << logSoFar().data();
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return logSoFar().contains("linked to the restarted helper"); }, 60000))
        << logSoFar().data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return aDocumentWasMade(); }, 60000)) << logSoFar().data();
    EXPECT_FALSE(QFileInfo::exists(movie) && !movieFinished(movie));
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar().data();
    expectOneMovieDocumentInTheLibrary(true, nullptr, leastSeconds);
}

// The helper's stop hot key goes to the main application, which asks the helper to stop and save; the
// main application makes the movie document of the package (under a name of the library's own making)
// and keeps it through the quit. (Its thumbnail is made when the library first shows it.)
TEST_F(RavikRecording, AnAreaRecordingStoppedByItsHotKeyBecomesAMovieDocumentInTheLibrary)
{
    QString movie;
    ASSERT_NO_FATAL_FAILURE(startAreaRecording(&movie));
    std::unique_ptr<platform::MovieFile> file;
    ASSERT_TRUE(pressHotKey({kShiftKey, kSuperKey, kEscapeKey}));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return movieFinished(movie) && (file = platform::MovieFile::open(movie)); }, 60000))
        << "the stop hot key ends the recording\n"
        << logSoFar().data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return aDocumentWasMade(); }, 60000)) << logSoFar().data();
    ASSERT_TRUE(terminateRavik(60000));
    expectOneMovieDocumentInTheLibrary(true);
}

// A quit nobody is asked about (the session ends) while the helper records: the helper stops and saves
// first, and the movie is in the library when the main application has gone; nothing brings it back.
TEST_F(RavikRecording, AQuitWhileTheHelperRecordsSavesTheRecordingIntoTheLibraryFirst)
{
    QString movie;
    ASSERT_NO_FATAL_FAILURE(startAreaRecording(&movie));
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar().data();
    expectOneMovieDocumentInTheLibrary(false);
    // Only the helper starts the main application again, and it would have before it went itself.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return sessionProcesses(QStringLiteral("RavikHelper")).isEmpty(); }, 60000));
    EXPECT_TRUE(sessionProcesses(QStringLiteral("Ravik")).isEmpty());
}

// The user quits from the helper's menu while the recording is paused. The question comes up, and the
// recording stays paused meanwhile (the helper's pause request toggles, so asking must not send one).
// Save and Quit keeps what was recorded before the pause and nothing of the time the question was up.
TEST_F(RavikRecording, AQuitAskedWhilePausedKeepsThePauseAndSavesWhatWasRecorded)
{
    constexpr uint32_t kReturnKeysym = 0xff0d;
    QString movie;
    ASSERT_NO_FATAL_FAILURE(startAreaRecording(&movie));
    QElapsedTimer recorded;
    recorded.start();
    ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kShiftKey, kSuperKey, 'p'}));
    // The pause shows nowhere outside the helper: a time is the only witness that it has taken hold.
    testsupport::spinUntil([] { return false; }, 1000);
    // What the helper's Quit item sends, from a link of the test's own in the programs' runtime folder.
    qputenv("XDG_RUNTIME_DIR", path("run").toUtf8());
    auto owner = platform::IpcConnection::connectToName(kRavikOwnerConnectionName);
    ASSERT_TRUE(owner);
    owner->setReplyTimeout(60000);
    const auto ravikHasGone = [this] { return sessionProcesses(QStringLiteral("Ravik")).isEmpty(); };
    // The question is up while the call waits; Return takes its default button, Save and Quit.
    // It is the window of the program's that was not on the screen before the call, once it has the keys.
    QList<uint32_t> shownBefore;
    for (const testsupport::ShownWindow &window : testsupport::shownWindows(mServer->displayName()))
        shownBefore.append(window.id);
    // It stays up 4 s, so that a recording going on meanwhile would show in the movie.
    QTimer::singleShot(4000, [&] {
        testsupport::ShownWindow question;
        testsupport::spinUntil(
            [&] {
                question = testsupport::readyWindow(
                    mServer->displayName(), [&](const testsupport::ShownWindow &window) {
                        return window.program == QLatin1String("Ravik") && !shownBefore.contains(window.id);
                    });
                return question.id != 0;
            },
            60000);
        if (question.id)
            testsupport::pressKeys(mServer->displayName(), {kReturnKeysym});
    });
    owner->call(RKCaptureProcessOwner::quitRavik, {QVariant()});
    ASSERT_TRUE(testsupport::spinUntil(ravikHasGone, 60000)) << logSoFar().data();
    const double sincePause = double(recorded.elapsed()) / 1000.0;
    double seconds = 0;
    expectOneMovieDocumentInTheLibrary(false, &seconds);
    // The question was up for 4 s at least: a recording that went on meanwhile would hold them. A busy
    // machine only makes the time that passed longer, never the movie.
    EXPECT_LT(seconds, sincePause - 3.0)
        << "the movie holds " << seconds << " s; " << sincePause << " s passed between the start and the end";
}

// The helper killed while it records: the main application ends the session, says that the movie is kept
// and starts the helper again; the new helper makes what was written one whole movie and hands it over,
// and the main application makes it a library document with its row, summary and XML, as for a recording
// that was stopped.
TEST_F(RavikRecording, AHelperKilledWhileRecordingComesBackAndItsMovieBecomesALibraryDocument)
{
    ASSERT_NO_FATAL_FAILURE(killTheHelperOnceAFragmentIsWritten(true, 1.0));
}

// Killed at the recording's first picture, long before a fragment's time: that picture went to the disk
// at once, and is the movie.
TEST_F(RavikRecording, AHelperKilledAtTheFirstPictureLeavesThatPictureAsTheMovieAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(killTheHelperOnceAFragmentIsWritten(false, 0.0));
}

namespace {

// The library on a small disk of its own: a file system in memory mounted over the library's folder in a
// mount namespace that only the programs (and what they start) see, kept by a process that outlives
// them, through which the test sees it. Skipped where this machine allows no user namespaces.
class RavikRecordingOnASmallDisk : public RavikRecording {
protected:
    // Room for the start (64 MiB must be free) and a little more.
    static constexpr const char *kDiskSize = "72m";

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RavikRecording::SetUp());
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                                QStringLiteral("--mount"), QStringLiteral("true")});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            GTEST_SKIP() << "no user namespaces here";
    }

    QProcess *startRavik() override
    {
        QDir().mkpath(mLibrary);
        const QString script =
            QStringLiteral("mount -t tmpfs -o size=%1,mode=0700 ravik-library \"$1\" || exit 97\n"
                           "unshare --user --map-user=%2 --map-group=%3 \"$2\" &\n"
                           "exec sleep 600\n")
                .arg(QLatin1String(kDiskSize))
                .arg(::getuid())
                .arg(::getgid());
        QProcess *keeper =
            start(QStringLiteral("unshare"),
                  {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                   QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), mLibrary,
                   QStringLiteral(RAVIK_APPLICATION_PROGRAM)},
                  mEnvironment, QProcess::SeparateChannels);
        mKeeper = keeper->processId();
        return keeper;
    }

    QString libraryView() const override
    {
        return QStringLiteral("/proc/%1/root%2").arg(mKeeper).arg(mLibrary);
    }

    // Another program takes what room is left on the disk.
    void fillTheDisk()
    {
        QFile filler(libraryView() + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 16, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
    }

    qint64 mKeeper = 0;
};

} // namespace

// The disk fills up while the helper records: the recording ends with the disk-full alert, what was
// recorded stays a playable movie in its package in the library, and the hot keys are free for the next
// recording. (The library's row and the package's summary find no room either.) A few fragments go in
// first: the write that finds the disk full then falls in a fragment's header as often as in its samples.
TEST_F(RavikRecordingOnASmallDisk, AFullDiskEndsTheRecordingWithItsAlertKeepsTheMovieAndFreesTheHotKeys)
{
    QString movie;
    ASSERT_NO_FATAL_FAILURE(startAreaRecording(&movie));
    ASSERT_TRUE(testsupport::spinUntil([&] { return fragmentsOf(movie) >= 3; }, 60000)) << logSoFar().data();
    ASSERT_NO_FATAL_FAILURE(fillTheDisk());
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return told(QStringLiteral("MovieDiskFullErrorTitle"),
                        QStringLiteral("MovieDiskFullErrorMessage"));
        },
        60000))
        << logSoFar().data();
    // The movie went on into the library under a name of the library's own making.
    QString kept;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            QDirIterator it(libraryView() + QStringLiteral("/Videos"), {QStringLiteral("*.mov")}, QDir::Files,
                            QDirIterator::Subdirectories);
            kept = it.hasNext() ? it.next() : QString();
            return !kept.isEmpty() && !it.hasNext() && !QFileInfo::exists(movie);
        },
        30000))
        << logSoFar().data();
    auto file = platform::MovieFile::open(kept);
    ASSERT_TRUE(file) << logSoFar().data();
    EXPECT_TRUE(file->isPlayable());
    EXPECT_GT(file->duration().seconds(), 1.0);
    // The alert over the main window (when it is up) goes with Return; the record hot key then brings
    // the selection up again, and Escape ends it.
    constexpr int kReturnKeyCode = 36, kEscapeKeyCode = 9; // of the evdev keyboard
    if (windowNamedIsShown(platform::localized(QStringLiteral("MovieDiskFullErrorTitle")))) {
        mServer->pressKey(kReturnKeyCode, true);
        mServer->pressKey(kReturnKeyCode, false);
        mServer->sync();
    }
    ASSERT_NO_FATAL_FAILURE(bringUpTheSelection());
    mServer->pressKey(kEscapeKeyCode, true);
    mServer->pressKey(kEscapeKeyCode, false);
    mServer->sync();
}

namespace {

// Both programs record an area and the test's microphone, from a sound server of the test's own.
class RavikRecordingWithSound : public RavikRecording {
protected:
    void SetUp() override
    {
        // The sound server first: it points this process's sound variables at itself, which the
        // programs' environment then takes.
        ASSERT_TRUE(
            mDaemon.start({{QStringLiteral("MicSink"), QStringLiteral("MicSink"), 48000, 2},
                           {QStringLiteral("RavikDevice"), QStringLiteral("RavikDevice"), 48000, 2},
                           {QStringLiteral("Speakers"), QStringLiteral("Built-in Output"), 44100, 2}}))
            << mDaemon.error().toStdString();
        ASSERT_FALSE(
            mDaemon
                .pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                        QStringLiteral("master=MicSink.monitor"), QStringLiteral("source_name=Microphone")})
                .isNull());
        ASSERT_FALSE(
            mDaemon.pactl({QStringLiteral("set-default-sink"), QStringLiteral("Speakers")}).isNull());
        ASSERT_FALSE(
            mDaemon.pactl({QStringLiteral("set-default-source"), QStringLiteral("Microphone")}).isNull());
        ASSERT_NO_FATAL_FAILURE(RavikRecording::SetUp());
        mAssistantValues = {{QStringLiteral("RecordAudio"), 1},
                            {QStringLiteral("SelectedAudioDeviceUID"), QStringLiteral("Microphone")},
                            {QStringLiteral("RecordSystemAudio"), 0},
                            {QStringLiteral("CaptureMouseCursor"), 0}};
        mFramesPerSecond = 60;
        mSound = platform::audio::SoundServer::shared();
        ASSERT_TRUE(mSound);
    }

    QString defaultOutput() const { return mDaemon.pactl({QStringLiteral("get-default-sink")}).trimmed(); }

    testsupport::PulseDaemon mDaemon;
    std::shared_ptr<platform::audio::SoundServer> mSound;
};

} // namespace

// Paused for a second and resumed, three times, by the pause hot key: a flash on the recorded area and a
// click into the microphone at the same instant after each pause stay within 40 ms of each other in the movie
// the library keeps (at 60 frames a second, a frame interval and a little).
TEST_F(RavikRecordingWithSound, AFlashAndAClickStayInStepAfterEachOfThreePausesByTheHotKey)
{
    QString movie;
    // The first pause after the sound's place in the movie is known (its first half second).
    ASSERT_NO_FATAL_FAILURE(startAreaRecording(&movie));
    // Off the recorded area until it flashes; on it, at (100, 50) of the picture.
    testsupport::XvfbServer::Window square;
    square.rect = QRect(1100, 700, 40, 40);
    square.pixel = [](int, int) { return qRgb(255, 255, 255); };
    square.overrideRedirect = true;
    const uint32_t flash = mServer->createWindow(square);
    ASSERT_NE(flash, 0u);
    mServer->sync();
    testsupport::ClickPlayer clicks(mSound, QStringLiteral("MicSink"));
    const auto now = [] { return qint64(platform::audio::hostTimeNow()); };
    std::vector<qint64> early, late;
    for (int event = 0; event < 3; ++event) {
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kShiftKey, kSuperKey, 'p'}));
        // Paused for a second (the pause shows nowhere outside the helper: its length is the input).
        testsupport::spinUntil([] { return false; }, 1000);
        const int fragments = fragmentsOf(movie);
        ASSERT_TRUE(testsupport::pressKeys(mServer->displayName(), {kShiftKey, kSuperKey, 'p'}));
        ASSERT_TRUE(testsupport::spinUntil([&] { return fragmentsOf(movie) > fragments; }, 20000))
            << "the recording runs again\n"
            << logSoFar().data();
        const qint64 due = now() + 800000000LL;
        testsupport::spinUntil([&] { return now() >= due - 500000000LL; }, 5000);
        ASSERT_TRUE(clicks.clickAt(due));
        testsupport::spinUntil([&] { return now() >= due; }, 5000);
        early.push_back(now() - due);
        mServer->moveWindow(flash, QPoint(200, 150));
        mServer->sync();
        late.push_back(now() - due);
        // The flash stays on the area for a few frames: how long is the test's input.
        testsupport::spinUntil([] { return false; }, 300);
        mServer->moveWindow(flash, QPoint(1100, 700));
        mServer->sync();
    }
    // The last flash and click are on the disk once a fragment after them is.
    const int fragmentsWithTheFlashes = fragmentsOf(movie);
    ASSERT_TRUE(testsupport::spinUntil([&] { return fragmentsOf(movie) > fragmentsWithTheFlashes; }, 20000))
        << logSoFar().data();
    ASSERT_TRUE(pressHotKey({kShiftKey, kSuperKey, kEscapeKey}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return movieFinished(movie); }, 60000))
        << "the stop hot key ends the recording\n"
        << logSoFar().data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return aDocumentWasMade(); }, 60000)) << logSoFar().data();
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar().data();
    const QStringList packages =
        QDir(libraryView() + QStringLiteral("/Videos")).entryList({QStringLiteral("*.ravik")}, QDir::Dirs);
    ASSERT_EQ(packages.size(), 1);
    const QString kept =
        QStringLiteral("%1/Videos/%2/Original/%3.mov")
            .arg(libraryView(), packages.first(), QFileInfo(packages.first()).completeBaseName());
    testmovies::expectFlashesInStepWithClicks(kept, QPoint(120, 70), 0, early, late);
}

// The helper killed while it records the computer's sound, which it had sent into the loopback: the main
// application starts it again, and the new helper gives the user the speakers back at once, before any
// recording; the movie is kept and becomes a library document.
TEST_F(RavikRecordingWithSound, AHelperKilledWhileRecordingTheComputersSoundGivesTheSpeakersBackWhenItReturns)
{
    mAssistantValues.insert(QStringLiteral("RecordSystemAudio"), 1);
    QString movie;
    ASSERT_NO_FATAL_FAILURE(startAreaRecording(&movie, false));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return defaultOutput() == QLatin1String("RavikDevice"); }, 20000))
        << defaultOutput().toStdString() << "\n"
        << logSoFar().data();
    // The first fragment holds the first picture, then one comes a second: three hold more than the second
    // the kept movie must last.
    ASSERT_TRUE(testsupport::spinUntil([&] { return fragmentsOf(movie) >= 3; }, 60000)) << logSoFar().data();
    ASSERT_NO_FATAL_FAILURE(killTheHelper());
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return logSoFar().contains("linked to the restarted helper"); }, 60000))
        << logSoFar().data();
    ASSERT_TRUE(testsupport::spinUntil([&] { return defaultOutput() == QLatin1String("Speakers"); }, 20000))
        << defaultOutput().toStdString() << "\n"
        << logSoFar().data();
    EXPECT_TRUE(told(QStringLiteral("Recording_Helper_Ended_Title"),
                     QStringLiteral("Recording_Helper_Ended_Kept_Message")));
    ASSERT_TRUE(testsupport::spinUntil([&] { return aDocumentWasMade(); }, 60000)) << logSoFar().data();
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar().data();
    expectOneMovieDocumentInTheLibrary(true);
}

// The assistant's check boxes and its Record button take the mouse with both programs running: everything
// is off in the options the main application keeps; clicks turn on the microphone, the computer's sound
// and a stop after one second, and Record starts it. The movie the library keeps has the picture and both
// sounds.
TEST_F(RavikRecordingWithSound, TheAssistantsBoxesAndRecordButtonTakeClicks)
{
    mAssistantValues = {{QStringLiteral("RecordAudio"), 0},
                        {QStringLiteral("RecordSystemAudio"), 0},
                        {QStringLiteral("CaptureMouseCursor"), 1}};
    const QString microphone = QStringLiteral("Record audio from");
    const QString computerAudio = QStringLiteral("Record computer audio");
    const QString timedStop = platform::localized(kStopRecordingAutomaticallyText);
    const QString record = QStringLiteral("Record");
    testsupport::PanelLayout folded, unfolded;
    {
        RKRecordingAssistant here(nullptr, false);
        here.putupPanelAtPoint(QPointF(400, 300));
        folded = testsupport::layoutOf(here.optionsPanel());
        for (QCheckBox *check : here.optionsPanel()->findChildren<QCheckBox *>())
            if (check->text() == timedStop)
                check->click();
        unfolded = testsupport::layoutOf(here.optionsPanel());
    }
    for (const QString &name : {microphone, computerAudio, timedStop, record})
        ASSERT_TRUE(folded.controls.contains(name)) << name.toStdString();
    ASSERT_TRUE(unfolded.controls.contains(QStringLiteral("seconds up")));

    ASSERT_NO_FATAL_FAILURE(dragOutTheArea());
    const auto screen = platform::WindowServer::connect(mServer->displayName());
    ASSERT_TRUE(screen);
    QRect panel;
    // The helper's panel may be wider than the one built here (its microphone list names the device the
    // helper chose): what stands in the right half keeps its place from the right edge.
    const auto fits = [](const QRect &onScreen, const testsupport::PanelLayout &layout) {
        return onScreen.height() == layout.size.height() && onScreen.width() >= layout.size.width();
    };
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return fits(panel = testsupport::panelOnScreen(*screen), folded); }, 20000))
        << panel.width() << "x" << panel.height() << " on the screen, " << folded.size.width() << "x"
        << folded.size.height() << " built here";
    const auto clickOn = [&](const testsupport::PanelLayout &layout, const QString &name) {
        QPoint at = layout.controls.value(name).center();
        if (at.x() > layout.size.width() / 2)
            at.rx() += panel.width() - layout.size.width();
        testsupport::clickPointer(*mServer, panel.bottomLeft() + QPoint(0, 1) + at);
    };
    clickOn(folded, microphone);
    clickOn(folded, computerAudio);
    clickOn(folded, timedStop);
    // The timed stop's fields fold out above its box: the panel grows upwards.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return fits(panel = testsupport::panelOnScreen(*screen), unfolded); }, 10000))
        << panel.width() << "x" << panel.height();
    clickOn(unfolded, QStringLiteral("seconds up"));
    clickOn(unfolded, record);
    // No Return: the button started it, and the one second set stops it.
    QString movie;
    ASSERT_NO_FATAL_FAILURE(waitForTheMovie(&movie, false));
    ASSERT_TRUE(testsupport::spinUntil([&] { return aDocumentWasMade(); }, 60000)) << logSoFar().data();
    ASSERT_TRUE(terminateRavik(60000)) << logSoFar().data();
    expectOneMovieDocumentInTheLibrary(true, nullptr, 0.5);
    QDirIterator it(libraryView() + QStringLiteral("/Videos"), {QStringLiteral("*.mov")}, QDir::Files,
                    QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    auto kept = platform::MovieFile::open(it.next());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->tracks().size(), 3); // the picture, the microphone, the computer's sound
}
