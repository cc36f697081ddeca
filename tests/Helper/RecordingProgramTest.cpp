// A recording made with the real helper program on a desktop and a sound server of the test's own, driven
// the way the main application and the user drive it: the request over the link, the area dragged out
// with the mouse, Return, and the stop over the link.
#include "Helper/HelperProgramFixture.h"

#include "Helper/RKHelperWidgets.h"
#include "Helper/RKRecordingAssistant.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Media/MovieFile.h"
#include "Platform/WindowServer/WindowServer.h"

#include "BFCoreAudioKit/KitFixture.h"

#include "support/Media/TestMovies.h"
#include "support/PulseDaemon.h"
#include "support/RecordingPanelLayout.h"
#include "support/SessionBus.h"
#include "support/UserInput.h"
#include "support/XvfbServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace O = RKCaptureProcessOwner;

namespace {

constexpr int kReturnKey = 36; // X key codes of the evdev keyboard
constexpr int kEscapeKey = 9;
constexpr int kBackspaceKey = 22;
constexpr int kRightKey = 114;
constexpr int kDigitOneKey = 10;

class RecordingProgram : public HelperProgram {
protected:
    void SetUp() override
    {
        // The sound server first: it points this process's runtime folder at its own, which the link's
        // fixture then replaces by the folder of the test's names.
        ASSERT_TRUE(
            mDaemon.start({{QStringLiteral("RavikDevice"), QStringLiteral("RavikDevice"), 48000, 2},
                           {QStringLiteral("Speakers"), QStringLiteral("Built-in Output"), 44100, 2}}))
            << mDaemon.error().toStdString();
        ASSERT_FALSE(
            mDaemon.pactl({QStringLiteral("set-default-sink"), QStringLiteral("Speakers")}).isNull());
        mX = testsupport::XvfbServer::start({mScreenSize, true});
        ASSERT_TRUE(mX);
        prepareDesktop();
        HelperProgram::SetUp();
        ASSERT_TRUE(mFolder.isValid());
        const QString package = mFolder.filePath(QStringLiteral("Library/Temp/TEMP.ravik"));
        mRecording = {{QStringLiteral("PackageLoaction "), mFolder.filePath(QStringLiteral("Library"))},
                      {QStringLiteral("kRecordFPS"), 20},
                      {QStringLiteral("RecordDocumentPath"), package},
                      {QStringLiteral("RecordFilePath"), package + QStringLiteral("/Original/TEMP.mov")},
                      {QStringLiteral("RecordingCodecForLion"), QStringLiteral("avc1")},
                      {QStringLiteral("RavikRecordingAssistantValues"),
                       QVariantMap{{QStringLiteral("RecordAudio"), 1},
                                   {QStringLiteral("RecordSystemAudio"), 1},
                                   {QStringLiteral("CaptureMouseCursor"), 1}}}};
        mHelper = startHelper(mX->displayName());
        mLink = connectToHelper();
        ASSERT_TRUE(mLink);
        // The helper connects back to the main application, as at its start.
        ASSERT_TRUE(mLink->call(P::parentAppDidLaunch).ok);
    }
    // The assistant's options as the main application hands them over, kept from the last recording.
    void storeOptions(int microphone, int computerAudio, int cursor)
    {
        mRecording.insert(QStringLiteral("RavikRecordingAssistantValues"),
                          QVariantMap{{QStringLiteral("RecordAudio"), microphone},
                                      {QStringLiteral("RecordSystemAudio"), computerAudio},
                                      {QStringLiteral("CaptureMouseCursor"), cursor}});
    }
    // Monitors and windows of a test's own, before the helper comes up on them.
    virtual void prepareDesktop() {}
    void dragArea(QPoint from, QPoint to) { HelperProgram::dragArea(*mX, from, to); }
    // A click as a hand makes it: resting before and while pressing, since the helper reads the place.
    void clickAt(QPoint point) { testsupport::clickPointer(*mX, point); }
    void press(int key)
    {
        mX->pressKey(key, true);
        mX->pressKey(key, false);
        mX->sync();
    }
    // An area of 290 × 210 points dragged out, started with Return.
    void startAreaRecording()
    {
        startSelection();
        dragArea(QPoint(40, 40), QPoint(330, 250));
        ASSERT_TRUE(assistantShown());
        press(kReturnKey);
        ASSERT_TRUE(ownerHeard(O::recordingDidBegin));
    }
    // Starts choosing what to record (9 an area, 8 a display) and waits until the overlay is up: a new
    // top-level window over the main display's top-left corner. Input sent earlier would reach whatever
    // stood there before.
    void startSelection(int kind = 9)
    {
        QList<uint32_t> before;
        for (const auto &[window, frame] : mX->viewableTopLevelWindows())
            before.append(window);
        ASSERT_TRUE(mLink->call(P::startRecordingWithId, {kind, mRecording}).ok);
        ASSERT_TRUE(ownerHeard(O::recordingDidEnterBlockingMode));
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                for (const auto &[window, frame] : mX->viewableTopLevelWindows())
                    if (!before.contains(window) && frame.contains(QRect(0, 0, 400, 300)))
                        return true;
                return false;
            },
            10000))
            << "no overlay came up";
    }
    // The assistant's panel is on the screen: the area dragged out has been taken.
    bool assistantShown()
    {
        const auto screen = platform::WindowServer::connect(mX->displayName());
        return screen &&
               testsupport::spinUntil([&] { return !testsupport::panelOnScreen(*screen).isEmpty(); }, 10000);
    }
    bool ownerHeard(const QString &operation, int timeoutMs = 20000)
    {
        return testsupport::spinUntil([&] { return !owner.callsOf(operation).isEmpty(); }, timeoutMs);
    }

    testsupport::PulseDaemon mDaemon;
    QSize mScreenSize{800, 600};
    std::unique_ptr<testsupport::XvfbServer> mX;
    QTemporaryDir mFolder;
    QVariantMap mRecording;
    QProcess *mHelper = nullptr;
    std::shared_ptr<platform::IpcConnection> mLink;
};

} // namespace

namespace {

// What of a movie can be decoded now, from a copy (the helper may be writing it): its frames, and the
// time of the last.
struct Decodable {
    int frames = 0;
    double seconds = 0;
};
Decodable decodable(const QString &movie)
{
    const QString copy = movie + QStringLiteral(".copy");
    QFile::remove(copy);
    Decodable found;
    if (!QFile::copy(movie, copy))
        return found;
    testmovies::forEachVideoFrame(copy, [&](double seconds, const QImage &image) {
        if (image.isNull())
            return;
        ++found.frames;
        found.seconds = std::max(found.seconds, seconds);
    });
    QFile::remove(copy);
    return found;
}
int decodableFrames(const QString &movie)
{
    return decodable(movie).frames;
}

} // namespace

TEST_F(RecordingProgram, AnAreaDraggedOutAdjustedWithItsKnobsAndStartedWithReturnBecomesAMovieOfIt)
{
    // Listeners on both outputs' monitors, which the recording's sources are: a null output with nobody
    // listening hands out its sound in long stretches, and a new listener waits for the next.
    const std::shared_ptr<platform::audio::SoundServer> server = platform::audio::SoundServer::shared();
    ASSERT_TRUE(server);
    MonitorRecorder loopback(server, QStringLiteral("RavikDevice"), 48000);
    MonitorRecorder speakers(server, QStringLiteral("Speakers"), 44100);
    // A red window where the adjusted area will be: 160 and 100 points in from its top-left corner.
    testsupport::XvfbServer::Window marker;
    marker.rect = QRect(200, 150, 40, 30);
    marker.pixel = [](int, int) { return qRgb(255, 0, 0); };
    marker.overrideRedirect = true;
    ASSERT_TRUE(mX->createWindow(marker));
    marker.rect = QRect(600, 500, 40, 30); // and one that stays outside it
    ASSERT_TRUE(mX->createWindow(marker));
    startSelection();
    // The overlay holds the pointer once it is up; the area is dragged out on it, then its lower-left
    // corner knob is dragged further out and the whole area moved by its inside (away from the assistant,
    // which stands in the middle of the display).
    const auto screen = platform::WindowServer::connect(mX->displayName());
    ASSERT_TRUE(screen);
    const auto pixelAt = [&](QPoint point) {
        const QImage pixel = screen->displayImage(QRectF(point, QSizeF(1, 1)));
        return pixel.isNull() ? QRgb(0) : pixel.pixel(0, 0);
    };
    const auto redAt = [&](QPoint point) { return qRed(pixelAt(point)); };
    const auto isWhite = [](QRgb pixel) {
        return qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240;
    };
    // Before anything is drawn a white crosshair across the display follows the pointer.
    mX->movePointer(QPoint(500, 400));
    mX->sync();
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            return isWhite(pixelAt({500, 30})) && isWhite(pixelAt({500, 580})) &&
                   (isWhite(pixelAt({30, 400})) || isWhite(pixelAt({30, 401})));
        },
        10000));
    dragArea(QPoint(40, 40), QPoint(330, 250));
    // The overlay shows the area clear and dims the rest; the crosshair is gone.
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            return redAt({220, 165}) > 230 && redAt({620, 515}) < 160 && !isWhite(pixelAt({330, 580}));
        },
        10000))
        << redAt({220, 165}) << " " << redAt({620, 515}) << " " << qRed(pixelAt({330, 580}));
    // The hand rests after each drag: the helper reads the pointer's place as it handles the release, so a
    // pointer already on its way to the next drag would end this one elsewhere. The overlay shows the
    // area as it is dragged, not when the release is handled: no mark tells that, so a rest is the only
    // way to be sure of it.
    dragArea(QPoint(40, 250), QPoint(10, 280));
    testsupport::spinUntil([] { return false; }, 300);
    dragArea(QPoint(60, 100), QPoint(90, 110));
    testsupport::spinUntil([] { return false; }, 300);
    press(kReturnKey);
    // The countdown and the flight into the tray come first.
    ASSERT_TRUE(ownerHeard(O::recordingDidBegin));
    // Both sound sources record once their streams are on the server (beside this test's listeners), and
    // get sound once the outputs hand it out: the listeners hear it too. From then on a few seconds.
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            return mDaemon
                       .pactl({QStringLiteral("list"), QStringLiteral("short"),
                               QStringLiteral("source-outputs")})
                       .trimmed()
                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                       .size() >= 4;
        },
        20000));
    for (MonitorRecorder *listener : {&loopback, &speakers})
        EXPECT_FALSE(listener->take(0.2).empty());
    // From then on a few seconds of pictures.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return decodable(mRecording.value(QStringLiteral("RecordFilePath")).toString()).seconds >= 2.5;
        },
        30000));
    ASSERT_TRUE(mLink->call(P::stopAndSaveRecording).ok);
    ASSERT_TRUE(ownerHeard(O::recordingDidEndWithInfo));
    const QVariantMap result = owner.callsOf(O::recordingDidEndWithInfo).first().arguments.value(0).toMap();
    EXPECT_EQ(result.value(QStringLiteral("RecordDocumentPath")).toString(),
              mRecording.value(QStringLiteral("RecordDocumentPath")).toString());
    auto movie = platform::MovieFile::open(mRecording.value(QStringLiteral("RecordFilePath")).toString());
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movie->isPlayable());
    ASSERT_EQ(movie->tracks().size(), 3);                // the picture, the microphone, the computer's sound
    EXPECT_EQ(movie->tracks()[0].size, QSize(320, 240)); // the adjusted area, not the first drag
    // The area where it was moved to: the marker stands where it stands in the area.
    const QImage frame = movie->frameAtTime(0.5);
    ASSERT_FALSE(frame.isNull());
    const auto isRed = [](QRgb pixel) {
        return qRed(pixel) > 180 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
    };
    EXPECT_TRUE(isRed(frame.pixel(180, 115)));
    EXPECT_FALSE(isRed(frame.pixel(150, 115)));
    EXPECT_FALSE(isRed(frame.pixel(180, 140)));
    EXPECT_GT(movie->duration().seconds(), 1.5);
    // The default output is back on the speakers.
    EXPECT_TRUE(mDaemon.pactl({QStringLiteral("get-default-sink")}).trimmed() == QStringLiteral("Speakers"));
}

// The helper dies mid-recording (SIGKILL): what it wrote plays, the computer's sound comes back to the
// speakers when it starts again, and the recording is handed over then as one that ended.
TEST_F(RecordingProgram, AHelperKilledWhileRecordingLeavesAMovieThatItsNextStartHandsOver)
{
    ASSERT_NO_FATAL_FAILURE(startAreaRecording());
    const QString movie = mRecording.value(QStringLiteral("RecordFilePath")).toString();
    const auto defaultSink = [&] { return mDaemon.pactl({QStringLiteral("get-default-sink")}).trimmed(); };
    ASSERT_TRUE(testsupport::spinUntil([&] { return defaultSink() == "RavikDevice"; }, 20000));
    // A second at 20 frames a second is in whole fragments on the disk.
    ASSERT_TRUE(testsupport::spinUntil([&] { return decodableFrames(movie) >= 20; }, 30000));
    mHelper->kill();
    ASSERT_TRUE(mHelper->waitForFinished(10000));
    EXPECT_EQ(defaultSink(), "RavikDevice"); // nothing put it back

    mHelper = startHelper(mX->displayName());
    EXPECT_TRUE(testsupport::spinUntil([&] { return defaultSink() == "Speakers"; }, 20000))
        << defaultSink().data();
    mLink = connectToHelper();
    ASSERT_TRUE(mLink);
    ASSERT_TRUE(mLink->call(P::parentAppDidLaunch).ok);
    ASSERT_TRUE(ownerHeard(O::recordingDidEndWithInfo));
    const QVariantMap result = owner.callsOf(O::recordingDidEndWithInfo).first().arguments.value(0).toMap();
    EXPECT_EQ(result.value(QStringLiteral("RecordDocumentPath")).toString(),
              mRecording.value(QStringLiteral("RecordDocumentPath")).toString());
    auto kept = platform::MovieFile::open(movie);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isPlayable());
    EXPECT_EQ(kept->tracks().size(), 3); // the picture, the microphone, the computer's sound
    EXPECT_EQ(kept->tracks()[0].size, QSize(290, 210));
    EXPECT_GE(kept->duration().seconds(), 1.0);
    // Handed over once: a later start finds nothing to take up.
    mHelper->kill();
    ASSERT_TRUE(mHelper->waitForFinished(10000));
    mHelper = startHelper(mX->displayName());
    mLink = connectToHelper();
    ASSERT_TRUE(mLink);
    ASSERT_TRUE(mLink->call(P::parentAppDidLaunch).ok);
    // With nothing queued the replay after the announcement calls nothing, so nothing marks its end: a
    // time is the only witness that no second hand-over comes.
    testsupport::spinUntil([] { return false; }, 1000);
    EXPECT_EQ(owner.callsOf(O::recordingDidEndWithInfo).size(), 1);
}

// The disk fills up mid-recording (the helper's files may grow no more): the recording ends at once with
// the disk-full error, what was written is the movie and is handed over, and the next recording can begin.
TEST_F(RecordingProgram, AFullDiskEndsTheRecordingWithItsErrorAndKeepsWhatWasWritten)
{
    storeOptions(0, 0, 1);
    ASSERT_NO_FATAL_FAILURE(startAreaRecording());
    const QString movie = mRecording.value(QStringLiteral("RecordFilePath")).toString();
    ASSERT_TRUE(testsupport::spinUntil([&] { return decodableFrames(movie) >= 20; }, 30000));
    const int before = decodableFrames(movie);
    // From now on the movie may not grow: its next fragment does not fit.
    const rlimit full{rlim_t(QFileInfo(movie).size() + 1), rlim_t(QFileInfo(movie).size() + 1)};
    ASSERT_EQ(prlimit(pid_t(mHelper->processId()), RLIMIT_FSIZE, &full, nullptr), 0);
    ASSERT_TRUE(ownerHeard(O::recordingDidEndwithError, 30000));
    EXPECT_EQ(owner.callsOf(O::recordingDidEndwithError)
                  .first()
                  .arguments.value(0)
                  .toMap()
                  .value(QStringLiteral("MovieError"))
                  .toInt(),
              -34);
    // The movie came first, so that the error's cancel finds nothing left to discard.
    ASSERT_EQ(owner.callsOf(O::recordingDidEndWithInfo).size(), 1);
    auto kept = platform::MovieFile::open(movie);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isPlayable());
    EXPECT_GE(decodableFrames(movie), before);
    // The helper is free for the next recording.
    mRecording.insert(QStringLiteral("RecordDocumentPath"),
                      mFolder.filePath(QStringLiteral("Library/Temp/NEXT.ravik")));
    const platform::IpcReply again = mLink->call(P::startRecordingWithId, {9, mRecording});
    ASSERT_TRUE(again.ok) << again.error.toStdString() << " " << mHelper->state();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return owner.callsOf(O::recordingDidEnterBlockingMode).size() == 2; }, 20000));
    press(kEscapeKey);
    ASSERT_TRUE(ownerHeard(O::recordDidCancelled));
}

// The machine's login manager as the helper sees it on the system bus: it hands out delay locks and
// announces the sleep.
class FakeLogin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    std::atomic<int> locks{0};

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode)
    {
        if (what == QStringLiteral("sleep") && mode == QStringLiteral("delay") && !who.isEmpty() &&
            !why.isEmpty())
            ++locks;
        const int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        QDBusUnixFileDescriptor lock(file);
        ::close(file);
        return lock;
    }
};

class RecordingProgramBeforeSleep : public RecordingProgram {
protected:
    void prepareDesktop() override
    {
        // The private bus stands in for the system bus, with the login manager on it.
        const QString address = mBus.address();
        ASSERT_FALSE(address.isEmpty());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
        mService = std::make_unique<testsupport::BusService>(address, mLogin,
                                                             QStringLiteral("/org/freedesktop/login1"),
                                                             QStringLiteral("org.freedesktop.login1"));
        ASSERT_TRUE(mService->registered());
    }
    void TearDown() override
    {
        RecordingProgram::TearDown();
        mService.reset();
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    void announceSleep()
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << true;
        EXPECT_TRUE(QDBusConnection(QStringLiteral("service-org.freedesktop.login1")).send(signal));
    }

    testsupport::PrivateSessionBus mBus;
    FakeLogin mLogin;
    std::unique_ptr<testsupport::BusService> mService;
};

// The machine is about to sleep while the helper records: the recording is stopped and saved first, within
// the delay the helper's lock asked for.
TEST_F(RecordingProgramBeforeSleep, ARecordingIsStoppedAndSavedBeforeTheMachineSleeps)
{
    storeOptions(0, 0, 1);
    ASSERT_NO_FATAL_FAILURE(startAreaRecording());
    ASSERT_TRUE(testsupport::spinUntil([&] { return mLogin.locks.load() == 1; }, 20000));
    const QString movie = mRecording.value(QStringLiteral("RecordFilePath")).toString();
    // Pictures are on the disk (a first fragment of the movie): there is something to keep.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            QFile file(movie);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("moof");
        },
        20000));
    announceSleep();
    ASSERT_TRUE(ownerHeard(O::recordingDidEndWithInfo)) << [&] {
        std::string heard;
        for (const FakeOwner::Call &call : owner.calls)
            heard += call.operation.toStdString() + " ";
        return heard;
    }();
    auto kept = platform::MovieFile::open(movie);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isPlayable());
    EXPECT_TRUE(owner.callsOf(O::recordDidCancelled).isEmpty());
}

TEST_F(RecordingProgram, EscapeEndsTheSelectionWithoutARecording)
{
    startSelection();
    dragArea(QPoint(100, 100), QPoint(300, 200));
    ASSERT_TRUE(assistantShown());
    press(kEscapeKey);
    ASSERT_TRUE(ownerHeard(O::recordDidCancelled));
    EXPECT_TRUE(owner.callsOf(O::recordingDidBegin).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(mRecording.value(QStringLiteral("RecordFilePath")).toString()));
}

using testsupport::layoutOf;
using testsupport::panelAtCorner;
using testsupport::PanelLayout;
using testsupport::panelOnScreen;

namespace {

// The assistant's boxes and its Record button clicked with the pointer moved there by XTest motion, as a
// mouse (or `xdotool mousemove_relative`) moves it, and nothing typed.
class AssistantClicks : public RecordingProgram {
protected:
    // Everything off in the stored options: the clicks turn on both sound sources and a timed stop of one
    // second, then start the recording, which the timed stop ends without a word from the link.
    void clickBoxesThenRecord(int kind)
    {
        storeOptions(0, 0, 1);
        const QString microphone = QStringLiteral("Record audio from");
        const QString computerAudio = QStringLiteral("Record computer audio");
        const QString timedStop = platform::localized(kStopRecordingAutomaticallyText);
        const QString record = QStringLiteral("Record");
        PanelLayout folded, unfolded;
        {
            RKRecordingAssistant here(nullptr, false);
            here.putupPanelAtPoint(QPointF(400, 300));
            folded = layoutOf(here.optionsPanel());
            auto *box = here.optionsPanel()->findChild<QCheckBox *>();
            for (QCheckBox *check : here.optionsPanel()->findChildren<QCheckBox *>())
                if (check->text() == timedStop)
                    box = check;
            box->click();
            unfolded = layoutOf(here.optionsPanel());
        }
        for (const QString &name : {microphone, computerAudio, timedStop, record})
            ASSERT_TRUE(folded.controls.contains(name)) << name.toStdString();
        ASSERT_TRUE(unfolded.controls.contains(QStringLiteral("seconds up")));

        const auto screen = platform::WindowServer::connect(mX->displayName());
        ASSERT_TRUE(screen);
        startSelection(kind);
        // An area is dragged out first; a whole display (one alone) has its assistant at once.
        if (kind == 9)
            dragArea(QPoint(40, 40), QPoint(330, 250));
        QRect panel;
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return (panel = panelOnScreen(*screen)).size() == folded.size; }, 10000))
            << panel.width() << "x" << panel.height() << " on the screen, " << folded.size.width() << "x"
            << folded.size.height() << " built here";
        const auto clickOn = [&](const PanelLayout &layout, const QString &name) {
            clickAt(panel.bottomLeft() + QPoint(0, 1) + layout.controls.value(name).center());
        };
        clickOn(folded, microphone);
        clickOn(folded, computerAudio);
        clickOn(folded, timedStop);
        // The timed stop's fields fold out above its box: the panel grows upwards.
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return (panel = panelOnScreen(*screen)).size() == unfolded.size; }, 10000))
            << panel.width() << "x" << panel.height();
        clickOn(unfolded, QStringLiteral("seconds up"));
        clickOn(unfolded, record);
        // No Return: the button started it, and the one second set stops it.
        ASSERT_TRUE(ownerHeard(O::recordingDidBegin));
        ASSERT_TRUE(ownerHeard(O::recordingDidEndWithInfo));
        auto movie = platform::MovieFile::open(mRecording.value(QStringLiteral("RecordFilePath")).toString());
        ASSERT_TRUE(movie);
        EXPECT_TRUE(movie->isPlayable());
        EXPECT_EQ(movie->tracks().size(), 3); // the picture, the microphone, the computer's sound
    }
};

} // namespace

TEST_F(AssistantClicks, TheAreaAssistantsBoxesAndRecordButtonTakeClicks)
{
    clickBoxesThenRecord(9);
}

TEST_F(AssistantClicks, TheWholeDisplayAssistantsBoxesAndRecordButtonTakeClicks)
{
    clickBoxesThenRecord(8);
}

TEST_F(RecordingProgram, AnAreaDraggedWithAWarpedPointerIsTheAreaRecorded)
{
    storeOptions(0, 0, 0);
    startSelection();
    // The pointer put in place by warps, as `xdotool mousemove` puts it, pressed and released with the
    // button: the area is what lies between, not a point.
    // Each place is to be handled before the next warp, and the helper shows no mark of having handled
    // one (the press and the first places draw nothing yet): a rest is the only way to be sure of it.
    const auto rest = [] { testsupport::spinUntil([] { return false; }, 200); };
    mX->warpPointer(QPoint(40, 40));
    rest();
    mX->pressButton(1, true);
    rest();
    for (int step = 1; step <= 5; ++step) {
        mX->warpPointer(QPoint(40, 40) + QPoint(290, 210) * step / 5);
        rest();
    }
    mX->pressButton(1, false);
    ASSERT_TRUE(assistantShown()) << "no area was taken from the drag";
    press(kReturnKey);
    ASSERT_TRUE(ownerHeard(O::recordingDidBegin));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return decodableFrames(mRecording.value(QStringLiteral("RecordFilePath")).toString()) >= 5; },
        30000));
    ASSERT_TRUE(mLink->call(P::stopAndSaveRecording).ok);
    ASSERT_TRUE(ownerHeard(O::recordingDidEndWithInfo));
    auto movie = platform::MovieFile::open(mRecording.value(QStringLiteral("RecordFilePath")).toString());
    ASSERT_TRUE(movie);
    ASSERT_FALSE(movie->tracks().empty());
    EXPECT_EQ(movie->tracks()[0].size, QSize(290, 210));
}

// A second microphone to choose, there before the helper starts.
class RecordingProgramWithTwoMicrophones : public RecordingProgram {
protected:
    void prepareDesktop() override
    {
        const auto sound = platform::audio::SoundServer::shared();
        ASSERT_NE(sound->loadModule(QStringLiteral("module-null-sink"),
                                    QStringLiteral("sink_name=MicSink rate=48000")),
                  platform::audio::kNoIndex);
        ASSERT_NE(sound->loadModule(QStringLiteral("module-remap-source"),
                                    QStringLiteral("master=MicSink.monitor source_name=Microphone")),
                  platform::audio::kNoIndex);
    }
};

TEST_F(RecordingProgramWithTwoMicrophones, TheAssistantsListsTakeClicksAndItsDurationFieldTakesKeys)
{
    storeOptions(1, 0, 1);
    const QString ratio = QStringLiteral("Aspect ratio");
    const QString timedStop = platform::localized(kStopRecordingAutomaticallyText);
    PanelLayout folded, unfolded;
    int microphones = 0, chosen = 0;
    QString otherMicrophone;
    {
        RKRecordingAssistant here(nullptr, false);
        here.putupPanelAtPoint(QPointF(400, 300));
        folded = layoutOf(here.optionsPanel());
        // Another microphone than the one the helper shows: the next in its list.
        const QComboBox *list = here.optionsPanel()->findChildren<QComboBox *>().value(0);
        ASSERT_TRUE(list);
        microphones = list->count();
        ASSERT_GE(microphones, 2);
        chosen = (list->currentIndex() + 1) % microphones;
        otherMicrophone = list->itemData(chosen).toList().value(1).toString();
        for (QCheckBox *check : here.optionsPanel()->findChildren<QCheckBox *>())
            if (check->text() == timedStop)
                check->click();
        unfolded = layoutOf(here.optionsPanel());
    }
    for (const QString &name : {ratio, QStringLiteral("list 0"), QStringLiteral("list 1")})
        ASSERT_TRUE(folded.controls.contains(name)) << name.toStdString();
    ASSERT_TRUE(unfolded.controls.contains(QStringLiteral("seconds")));

    const auto screen = platform::WindowServer::connect(mX->displayName());
    ASSERT_TRUE(screen);
    startSelection();
    // Room above and below for the area's height at 4:3.
    dragArea(QPoint(60, 200), QPoint(300, 320));
    QRect panel;
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return (panel = panelOnScreen(*screen)).size() == folded.size; }, 10000))
        << panel.width() << "x" << panel.height();
    const auto at = [&](const PanelLayout &layout, const QString &name) {
        return panel.bottomLeft() + QPoint(0, 1) + layout.controls.value(name).center();
    };
    // A list opens its popup over the overlay; a click on its row chooses it.
    const auto choose = [&](const QString &list, int row, int rows) {
        const QList<platform::WindowInfo> before =
            screen->windowList(platform::kWindowListOptionOnScreenOnly);
        clickAt(at(folded, list));
        QRect popup;
        EXPECT_TRUE(testsupport::spinUntil(
            [&] {
                for (const platform::WindowInfo &window :
                     screen->windowList(platform::kWindowListOptionOnScreenOnly)) {
                    const bool known = std::any_of(before.begin(), before.end(), [&](const auto &old) {
                        return old.windowNumber == window.windowNumber;
                    });
                    if (!known && window.bounds.height() > 10) {
                        popup = window.bounds.toRect();
                        return true;
                    }
                }
                return false;
            },
            10000))
            << list.toStdString() << ": no popup";
        clickAt(QPoint(popup.center().x(), popup.top() + popup.height() * (2 * row + 1) / (2 * rows)));
    };
    clickAt(at(folded, ratio));
    choose(QStringLiteral("list 1"), 1, 2); // 4:3
    choose(QStringLiteral("list 0"), chosen, microphones);
    clickAt(at(folded, timedStop));
    // Other drawings of the overlay share the panel's colour by now: the panel is found from its corner.
    const QPoint corner = panel.bottomLeft();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return (panel = panelAtCorner(*screen, corner)).size() == unfolded.size; }, 10000))
        << panel.width() << "x" << panel.height() << " on the screen, " << unfolded.size.width() << "x"
        << unfolded.size.height() << " built here";
    // Typed into the seconds field: the recording stops on its own after a second.
    clickAt(at(unfolded, QStringLiteral("seconds")));
    press(kRightKey);
    press(kRightKey);
    press(kBackspaceKey);
    press(kBackspaceKey);
    press(kDigitOneKey);
    clickAt(at(unfolded, QStringLiteral("Record")));
    ASSERT_TRUE(ownerHeard(O::recordingDidBegin));
    ASSERT_TRUE(ownerHeard(O::recordingDidEndWithInfo));
    auto movie = platform::MovieFile::open(mRecording.value(QStringLiteral("RecordFilePath")).toString());
    ASSERT_TRUE(movie);
    const QSizeF size = movie->naturalSize();
    ASSERT_FALSE(size.isEmpty());
    EXPECT_NEAR(size.width() / size.height(), 4.0 / 3.0, 0.03) << size.width() << "x" << size.height();
    QVariantMap kept;
    for (const FakeOwner::Call &call : owner.callsOf(O::setObjectForKey))
        if (call.arguments.value(1).toString() == QStringLiteral("RavikRecordingAssistantValues"))
            kept = call.arguments.value(0).toMap();
    EXPECT_EQ(kept.value(QStringLiteral("SelectedAudioDeviceUID")).toString(), otherMicrophone);
}

namespace {

// How many pixels of the screen show the level meter's filled part.
int levelPixels(const platform::WindowServer &server)
{
    const QImage screen =
        server.displayImage(QRectF(QPointF(0, 0), QSizeF(server.mainDisplay().bounds.size())));
    const QRgb level = RKLevelIndicator::levelColor().rgb();
    int count = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            count += (screen.pixel(x, y) | 0xff000000u) == level;
    return count;
}

} // namespace

TEST_F(RecordingProgram, TheAssistantsMeterMovesWithTheMicrophonesSound)
{
    const auto server = platform::WindowServer::connect(mX->displayName());
    ASSERT_TRUE(server);
    startSelection();
    dragArea(QPoint(100, 100), QPoint(420, 340));
    {
        // The microphone is on in the stored options: its meter follows a tone on the first input.
        TonePlayer tone(platform::audio::SoundServer::shared(), QStringLiteral("RavikDevice"), 0.5, 440);
        EXPECT_TRUE(testsupport::spinUntil([&] { return levelPixels(*server) > 50; }, 20000));
    }
    EXPECT_TRUE(testsupport::spinUntil([&] { return levelPixels(*server) == 0; }, 20000));
    press(kEscapeKey);
    ASSERT_TRUE(ownerHeard(O::recordDidCancelled));
}

namespace {

// Two displays: the main one on the left (800 × 600, blue) and a smaller one on its right (640 × 480,
// red), top edges aligned.
class FullScreenRecordingProgram : public RecordingProgram {
protected:
    FullScreenRecordingProgram() { mScreenSize = QSize(1440, 600); }
    void prepareDesktop() override
    {
        ASSERT_TRUE(mX->setMonitors({{QStringLiteral("left"), QRect(0, 0, 800, 600), true},
                                     {QStringLiteral("right"), QRect(800, 0, 640, 480), false}}));
        for (const auto &[rect, colour] : {std::pair{QRect(0, 0, 800, 600), qRgb(0, 0, 255)},
                                           std::pair{QRect(800, 0, 640, 480), qRgb(255, 0, 0)}}) {
            testsupport::XvfbServer::Window window;
            window.rect = rect;
            window.pixel = [fill = colour](int, int) { return fill; };
            window.overrideRedirect = true;
            ASSERT_NE(mX->createWindow(window), 0u);
        }
        mX->movePointer(QPoint(400, 300));
        mX->sync();
    }
};

} // namespace

TEST_F(FullScreenRecordingProgram, TheDisplayClickedOnIsRecordedWhole)
{
    storeOptions(0, 0, 0);
    startSelection(8);
    // Over to the right display, a click on it, a click on its start button, Return to start.
    mX->movePointer(QPoint(900, 200));
    mX->sync();
    clickAt(QPoint(1100, 250));
    // The start button stands at the chosen display's centre; a click on it opens the options there.
    clickAt(QPoint(1120, 240));
    press(kReturnKey);
    ASSERT_TRUE(ownerHeard(O::recordingDidBegin));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return decodableFrames(mRecording.value(QStringLiteral("RecordFilePath")).toString()) >= 10; },
        30000));
    ASSERT_TRUE(mLink->call(P::stopAndSaveRecording).ok);
    ASSERT_TRUE(ownerHeard(O::recordingDidEndWithInfo));

    auto movie = platform::MovieFile::open(mRecording.value(QStringLiteral("RecordFilePath")).toString());
    ASSERT_TRUE(movie);
    ASSERT_TRUE(movie->isPlayable());
    ASSERT_EQ(movie->tracks().size(), 1); // the picture alone
    EXPECT_EQ(movie->tracks()[0].size, QSize(640, 480));
    const QImage frame = movie->frameAtTime(movie->duration().seconds() / 2);
    ASSERT_FALSE(frame.isNull());
    const QColor middle = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_GT(middle.red(), 200) << middle.name().toStdString();
    EXPECT_LT(middle.blue(), 60) << middle.name().toStdString();
}

#include "RecordingProgramTest.moc"
