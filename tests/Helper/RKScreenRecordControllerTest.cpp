#include "Helper/RKScreenRecordController.h"

#include "Helper/RKHelperKeys.h"
#include "Helper/VideoRecorder/RKAVAudioRecorder.h"
#include "Helper/VideoRecorder/RKAVScreenReader.h"

#include "Global Declarations/RKAppStatus.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/SoundServerImpl.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Media/MovieFile.h"
#include "Platform/WindowServer/WindowServer.h"
#include "UI/RKErrorPresenter.h"

#include "BFCoreAudioKit/KitFixture.h"
#include "support/ClickPlayer.h"
#include "support/Media/FlashesAndClicks.h"
#include "support/Media/TestMovies.h"
#include "support/MovieTracks.h"
#include "support/NotificationBus.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

using namespace platform::audio;

namespace {

constexpr int kFps = 20;

class RecordingDelegate : public RKVideoDelegate {
public:
    void recordingDidEnterBlockingMode() override { ++blocking; }
    void recordingDidBegin() override { ++begun; }
    void recordingDidEndWithInfo(const QVariantMap &info) override { result = info; }
    void recordingDidEndwithError(const QVariantMap &info) override { error = info; }
    void recordDidCancelled() override { ++cancelled; }
    QRectF statusMenuRect() const override { return statusItem; }

    QRectF statusItem;
    int blocking = 0;
    int begun = 0;
    int cancelled = 0;
    QVariantMap result;
    QVariantMap error;
};

class RecordControllerTest : public KitFixture {
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        ASSERT_TRUE(mServer->setDefaultSink(QStringLiteral("Speakers")));
        ASSERT_NE(mServer->loadModule(QStringLiteral("module-null-sink"),
                                      QStringLiteral("sink_name=MicSink rate=48000")),
                  kNoIndex);
        ASSERT_NE(mServer->loadModule(QStringLiteral("module-remap-source"),
                                      QStringLiteral("master=MicSink.monitor source_name=Microphone")),
                  kNoIndex);
        mX = testsupport::XvfbServer::start({QSize(640, 480), true});
        ASSERT_TRUE(mX);
        mWindowServer = platform::WindowServer::connect(mX->displayName());
        ASSERT_TRUE(mWindowServer);
        platform::WindowServer::setShared(mWindowServer);
        mX->movePointer(QPoint(630, 470));
        ASSERT_TRUE(mFolder.isValid());
        mPackage = mFolder.filePath(QStringLiteral("Library/Temp/TEMP.ravik"));
        mSettings = {{kPackageLoaction, mFolder.filePath(QStringLiteral("Library"))},
                     {kRecordFPS, kFps},
                     {kRecordDocumentPath, mPackage},
                     {kRecordFilePath, mPackage + QStringLiteral("/Original/TEMP.mov")},
                     {kRecordingCodecForLion, QStringLiteral("avc1")}};
        RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kRecordingMask);
    }
    void TearDown() override
    {
        platform::WindowServer::setShared(nullptr);
        RKAppStatus::appStatus()->resetAppStatus(RKAppStatus::kRecordingMask);
    }

    std::unique_ptr<RKScreenRecordController> controller(int type = 9)
    {
        auto made =
            RKVideoRecorderCreator::sharedRecorderCreator()->recorderForType(type, &mDelegate, mSettings);
        if (made) {
            made->setRecordingArea(QRectF(0, 80, 640, 150), mWindowServer->mainDisplay().displayID);
            made->setFreeSpaceSource([this](const QString &) { return mFreeSpace; });
        }
        return made;
    }
    QVariantMap bothSources() const
    {
        return {{kRecordAudio, 1},
                {kSelectedAudioDeviceUID, QStringLiteral("Microphone")},
                {kRecordAudioDeviceList, 4242},
                {kRecordSystemAudio, 1},
                {kSystemAudioDeviceUId, QStringLiteral("RavikDevice")},
                {kSystemAudioDeviceId, 0},
                {kCaptureMouseCursor, 0}};
    }
    QString moviePath() const { return mSettings.value(kRecordFilePath).toString(); }
    // The clicks go into the microphone, or into what the computer plays (the second recorder, on the
    // loopback, beside the microphone).
    void recordFlashesAndClicks(bool pauseBeforeEach, bool intoComputerAudio = false,
                                bool soundBeginsLater = false);
    void spin(int ms)
    {
        testsupport::spinUntil([] { return false; }, ms);
    }
    bool spinUntilFrames(RKScreenRecordController &recording, qint64 frames)
    {
        return testsupport::spinUntil(
            [&] {
                return recording.videoRecorder() &&
                       recording.videoRecorder()->deliveredFrameCount() >= frames;
            },
            20000);
    }

    std::unique_ptr<testsupport::XvfbServer> mX;
    std::shared_ptr<platform::WindowServer> mWindowServer;
    QTemporaryDir mFolder;
    QString mPackage;
    QVariantMap mSettings;
    RecordingDelegate mDelegate;
    std::optional<qint64> mFreeSpace = qint64(1) << 40;
};

// A white window over a black band that moves one pixel to the right every 12 ms, starting again at the
// left every 600 pixels (7.2 s): where it is in a frame tells the time the frame was taken.
class MovingPattern {
public:
    static constexpr int kMsPerPixel = 12;
    static constexpr int kLap = 600;

    MovingPattern(testsupport::XvfbServer &x) : mX(x)
    {
        testsupport::XvfbServer::Window band;
        band.rect = QRect(0, 80, 640, 150);
        band.pixel = [](int, int) { return qRgb(0, 0, 0); };
        band.overrideRedirect = true;
        mX.createWindow(band);
        testsupport::XvfbServer::Window window;
        window.rect = QRect(0, 100, 40, 100);
        window.pixel = [](int, int) { return qRgb(255, 255, 255); };
        window.overrideRedirect = true;
        mWindow = mX.createWindow(window);
        mClock.start();
        mTimer.setInterval(5);
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            mX.moveWindow(mWindow, QPoint(int(mClock.elapsed() / kMsPerPixel) % kLap, 100));
            mX.sync();
        });
        mTimer.start();
    }
    // Where the white window's left edge is in a frame of the band; -1 when it is not there.
    static int placeShown(const QImage &frame)
    {
        for (int x = 0; x < frame.width(); ++x)
            if (qRed(frame.pixel(x, 60)) > 200)
                return x;
        return -1;
    }

private:
    testsupport::XvfbServer &mX;
    uint32_t mWindow = 0;
    QElapsedTimer mClock;
    QTimer mTimer;
};

TEST_F(RecordControllerTest, OnlyTheRecordTypesMakeAController)
{
    for (const int type : {7, 12, 0, -1})
        EXPECT_FALSE(
            RKVideoRecorderCreator::sharedRecorderCreator()->recorderForType(type, &mDelegate, mSettings))
            << type;
    for (const int type : {8, 9, 10, 11})
        EXPECT_TRUE(
            RKVideoRecorderCreator::sharedRecorderCreator()->recorderForType(type, &mDelegate, mSettings))
            << type;
}

TEST_F(RecordControllerTest, AnAreaWithBothSourcesBecomesAMovieOfThatArea)
{
    TonePlayer voice(mServer, QStringLiteral("MicSink"), 0.5, 440);
    TonePlayer computer(mServer, QStringLiteral("RavikDevice"), 0.5, 1000);
    auto recording = controller();
    ASSERT_TRUE(recording);
    EXPECT_EQ(mDelegate.blocking, 1);
    EXPECT_TRUE(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingSetUpStatus);
    QVariantMap options = bothSources();
    options.insert(kRecordingDuration, 9); // stops itself one second after the duration: at 10 s
    mX->sync();
    MovingPattern pattern(*mX);
    // As the assistant does, the countdown comes first: the encoder and the grabs are made ready
    // meanwhile. The sound server settles the new tones' latency in the same time.
    recording->recordingCountdownDidBegin(options);
    spin(3000);
    recording->startRecordingWithInfo(options);
    ASSERT_TRUE(mDelegate.error.isEmpty()) << mDelegate.error.value(kMovieError).toInt();
    ASSERT_TRUE(recording->isRecording());
    EXPECT_EQ(mDelegate.begun, 1);
    EXPECT_EQ(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingMask,
              RKAppStatus::kRecordingStatus);
    ASSERT_EQ(recording->audioRecorders().size(), 2u);
    EXPECT_EQ(mServer->defaultSinkName(), QStringLiteral("RavikDevice"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !mDelegate.result.isEmpty(); }, 30000));
    EXPECT_EQ(mDelegate.result.value(kRecordDocumentPath).toString(), mPackage);
    EXPECT_FALSE(mDelegate.result.value(kSavedInTempLocation).toBool()); // not the default library
    EXPECT_EQ(mServer->defaultSinkName(), QStringLiteral("Speakers"));
    EXPECT_EQ(RKAppStatus::appStatus()->getAppStatus() & RKAppStatus::kRecordingMask, 0);

    auto movie = platform::MovieFile::open(moviePath());
    ASSERT_TRUE(movie);
    ASSERT_TRUE(movie->isPlayable());
    ASSERT_EQ(movie->tracks().size(), 3);
    EXPECT_EQ(movie->tracks()[0].kind, platform::MediaTrack::Kind::Video);
    EXPECT_EQ(movie->tracks()[0].size, QSize(640, 150));
    EXPECT_NEAR(movie->duration().seconds(), 10.0, 1.0 / kFps + 0.05);
    double seconds = 0;
    EXPECT_NEAR(testsupport::trackFrequency(moviePath(), 0, &seconds), 440.0, 3.0); // the microphone first
    EXPECT_NEAR(testsupport::trackFrequency(moviePath(), 1, &seconds), 1000.0, 3.0);
    // The frames at 2 s and 8 s show the pattern where it was 6 s apart: 500 pixels on, within a frame
    // interval and the pattern's own step.
    const QImage at2 = movie->frameAtTime(2.0);
    const QImage at8 = movie->frameAtTime(8.0);
    ASSERT_FALSE(at2.isNull());
    ASSERT_FALSE(at8.isNull());
    const int shown2 = MovingPattern::placeShown(at2);
    const int shown8 = MovingPattern::placeShown(at8);
    ASSERT_GE(shown2, 0);
    ASSERT_GE(shown8, 0);
    const int moved = (shown8 - shown2 + MovingPattern::kLap) % MovingPattern::kLap;
    EXPECT_NEAR(moved, 6000 / MovingPattern::kMsPerPixel, 1000.0 / kFps / MovingPattern::kMsPerPixel + 3);
}

// Silence into a sink, with a short click wherever asked: the frame the sink plays at an instant is the
// frame written last less the stream's latency, moved on by the time until then. The stream keeps a
// tenth of a second queued so that a busy machine does not make it run dry, which would delay every
// click after it.
// Sound and picture keep step: a white square shown on the recorded area and a click into the microphone
// at the same instants (three, a second and a half apart, each after a pause of two seconds when asked)
// are within 40 ms of each other in the movie. The square shows somewhere between the last frame without
// it and the first with it: the click, moved by how late the square came, must fall within 40 ms of that
// stretch (at 60 frames a second it is a frame interval long).
void RecordControllerTest::recordFlashesAndClicks(bool pauseBeforeEach, bool intoComputerAudio,
                                                  bool soundBeginsLater)
{
    mSettings.insert(kRecordFPS, 60);
    const QString sink = intoComputerAudio ? QStringLiteral("RavikDevice") : QStringLiteral("MicSink");
    std::optional<testsupport::ClickPlayer> clicks;
    if (!soundBeginsLater)
        clicks.emplace(mServer, sink);
    // With a listener already there, the microphone hands a new stream its first block at once. Without
    // one (nothing plays into the loopback yet) the first block comes late.
    std::atomic<qint64> heard{0};
    std::unique_ptr<platform::audio::AudioStream> listener;
    if (!soundBeginsLater) {
        listener = platform::audio::AudioStream::create(
            mServer,
            {platform::audio::AudioStream::Kind::Record,
             intoComputerAudio ? QStringLiteral("RavikDevice.monitor") : QStringLiteral("Microphone"),
             2,
             48000,
             480,
             {}},
            [](void *context, float *, quint32 frames, quint64, const platform::audio::AudioTimeStamp &) {
                *static_cast<std::atomic<qint64> *>(context) += frames;
            },
            &heard);
        ASSERT_TRUE(listener && listener->start() == platform::audio::kNoError);
        ASSERT_TRUE(testsupport::spinUntil([&] { return heard > 0; }, 20000));
    }
    testsupport::XvfbServer::Window band;
    band.rect = QRect(0, 80, 640, 150);
    band.pixel = [](int, int) { return qRgb(0, 0, 0); };
    band.overrideRedirect = true;
    mX->createWindow(band);
    testsupport::XvfbServer::Window square;
    square.rect = QRect(700, 120, 40, 40); // off the display until it flashes
    square.pixel = [](int, int) { return qRgb(255, 255, 255); };
    square.overrideRedirect = true;
    const uint32_t flash = mX->createWindow(square);
    mX->sync();
    auto recording = controller();
    ASSERT_TRUE(recording);
    recording->startRecordingWithInfo(
        intoComputerAudio ? bothSources()
                          : QVariantMap{{kRecordAudio, 1},
                                        {kSelectedAudioDeviceUID, QStringLiteral("Microphone")},
                                        {kRecordAudioDeviceList, 4242},
                                        {kCaptureMouseCursor, 0}});
    // A busy machine holds the sound server's thread up just as the sound begins: the first blocks come
    // late, in a burst.
    {
        platform::audio::ServerLock holdUp(mServer->impl().loop);
        // How long the server is held up is this test's input.
        QThread::msleep(300);
    }
    ASSERT_TRUE(recording->isRecording());
    ASSERT_EQ(recording->audioRecorders().size(), intoComputerAudio ? 2u : 1u);
    // Every track runs before the first click.
    ASSERT_TRUE(spinUntilFrames(*recording, 1));
    for (const auto &recorder : recording->audioRecorders())
        ASSERT_TRUE(testsupport::spinUntil([&] { return recorder->deliveredFrameCount() > 0; }, 20000));
    // The computer begins to play only now, into a loopback that nobody played into when its stream was
    // placed.
    if (soundBeginsLater)
        clicks.emplace(mServer, sink);
    const auto now = [] { return qint64(platform::audio::hostTimeNow()); };
    std::vector<qint64> early, late; // when the square was asked for and when it was there, from its click
    for (int event = 0; event < 3; ++event) {
        if (pauseBeforeEach) {
            recording->pauseOrResumeRecording(1);
            spin(2000);
            recording->pauseOrResumeRecording(2);
        }
        const qint64 due = now() + 1500000000LL;
        // The click is placed half a second ahead, by the stream's latency at that time.
        testsupport::spinUntil([&] { return now() >= due - 500000000LL; }, 5000);
        ASSERT_TRUE(clicks->clickAt(due));
        testsupport::spinUntil([&] { return now() >= due; }, 5000);
        early.push_back(now() - due);
        mX->moveWindow(flash, QPoint(300, 120));
        mX->sync();
        late.push_back(now() - due);
        spin(300);
        mX->moveWindow(flash, QPoint(700, 120));
        mX->sync();
    }
    spin(1000);
    recording->stopRecording();
    ASSERT_FALSE(mDelegate.result.isEmpty());

    testmovies::expectFlashesInStepWithClicks(moviePath(), QPoint(320, 60), intoComputerAudio ? 1 : 0, early,
                                              late);
}

TEST_F(RecordControllerTest, AFlashAndAClickAtOneInstantStayInStep)
{
    recordFlashesAndClicks(false);
}

TEST_F(RecordControllerTest, AFlashAndAClickAtOneInstantStayInStepAfterEachOfThreePauses)
{
    recordFlashesAndClicks(true);
}

// The second recorder keeps step as the first does.
TEST_F(RecordControllerTest, AFlashAndAClickIntoTheComputersSoundStayInStepBesideTheMicrophone)
{
    recordFlashesAndClicks(false, true);
}

// The computer begins to play after the recording began: the loopback's track, whose first sound came
// late, still keeps step.
TEST_F(RecordControllerTest, TheComputersSoundBegunAfterTheRecordingStaysInStepBesideTheMicrophone)
{
    recordFlashesAndClicks(false, true, true);
}

TEST_F(RecordControllerTest, ThePausedStretchIsCutOut)
{
    auto recording = controller();
    ASSERT_TRUE(recording);
    recording->startRecordingWithInfo({{kCaptureMouseCursor, 0}});
    ASSERT_TRUE(recording->isRecording());
    ASSERT_TRUE(spinUntilFrames(*recording, 20));
    recording->pauseOrResumeRecording(1);
    EXPECT_TRUE(recording->isPaused());
    EXPECT_FALSE(recording->isSpaceValidatorRunning());
    QElapsedTimer paused;
    paused.start();
    spin(5000);
    recording->pauseOrResumeRecording(2);
    EXPECT_TRUE(recording->isSpaceValidatorRunning());
    const qint64 before = recording->videoRecorder()->deliveredFrameCount();
    ASSERT_TRUE(spinUntilFrames(*recording, before + 20));
    recording->stopRecording();
    ASSERT_FALSE(mDelegate.result.isEmpty());
    auto movie = platform::MovieFile::open(moviePath());
    ASSERT_TRUE(movie);
    // About two seconds of frames were recorded (40 at 20 per second); the pause adds one interval at
    // most, never its five seconds.
    EXPECT_LT(movie->duration().seconds(), 4.0);
}

// A timed recording tells the desktop that it stopped, also when it was stopped by hand before its time;
// an untimed one does not.
TEST_F(RecordControllerTest, ATimedRecordingTellsTheDesktopItStopped)
{
    testsupport::NotificationBus bus;
    ASSERT_TRUE(bus.serves());
    const testsupport::FakeNotifications &notifier = bus.notifications();
    for (const bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed" : "untimed");
        auto recording = controller();
        ASSERT_TRUE(recording);
        QVariantMap options{{kCaptureMouseCursor, 0}};
        if (timed)
            options.insert(kRecordingDuration, 60);
        recording->startRecordingWithInfo(options);
        ASSERT_TRUE(recording->isRecording());
        ASSERT_TRUE(spinUntilFrames(*recording, 5));
        recording->stopRecording();
        ASSERT_FALSE(mDelegate.result.isEmpty());
        mDelegate.result.clear();
        EXPECT_EQ(notifier.notices().size(), timed ? 1 : 0);
    }
    const QList<testsupport::FakeNotifications::Notice> notices = notifier.notices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.at(0).title, QStringLiteral("Recording stopped"));
    EXPECT_EQ(notices.at(0).text, QStringLiteral("The recording reached the time you set and was saved."));
    EXPECT_EQ(notices.at(0).actions, 0);
}

TEST_F(RecordControllerTest, TheStartNeedsSixtyFourMebibytesFree)
{
    struct Case {
        std::optional<qint64> free;
        bool starts;
    };
    for (const Case &c :
         {Case{qint64(67108864), true}, Case{qint64(67108863), false}, Case{std::nullopt, true}}) {
        mDelegate = RecordingDelegate();
        mFreeSpace = c.free;
        auto recording = controller();
        recording->startRecordingWithInfo({});
        EXPECT_EQ(recording->isRecording(), c.starts) << c.free.value_or(-1);
        if (c.starts) {
            EXPECT_EQ(mDelegate.begun, 1);
            recording->cancelRecording();
        } else {
            EXPECT_EQ(mDelegate.error.value(kMovieError).toInt(), -34);
            EXPECT_EQ(mDelegate.begun, 0);
            EXPECT_FALSE(recording->isSpaceValidatorRunning());
        }
    }
}

TEST_F(RecordControllerTest, ShortSpaceWhileRecordingPausesAsksOrStops)
{
    using Answer = RKScreenRecordController::SpaceAnswer;
    struct Case {
        qint64 free;
        std::optional<Answer> answer; // nothing: no question is asked
        bool recording;               // afterwards
        bool paused;
        bool kept; // a movie was delivered
        bool told; // the person was told it stopped
    };
    // The helper has no window up while it records: the presenter tells the desktop.
    testsupport::NotificationBus bus;
    ASSERT_TRUE(bus.serves());
    RKErrorPresenter::install();
    const qint64 MiB = 1024 * 1024;
    for (const Case &c : {Case{64 * MiB, std::nullopt, true, false, false, false},
                          Case{64 * MiB - 1, Answer::Continue, true, false, false, false},
                          Case{48 * MiB, Answer::Stop, false, false, true, false},
                          Case{48 * MiB, Answer::Delete, false, false, false, false},
                          Case{48 * MiB - 1, std::nullopt, false, false, true, true}}) {
        mDelegate = RecordingDelegate();
        auto recording = controller();
        bool questioned = false;
        const qsizetype noticesBefore = bus.notifications().notices().size();
        recording->setSpaceQuestion([&] {
            questioned = true;
            EXPECT_TRUE(recording->isPaused());
            return c.answer.value_or(Answer::Stop);
        });
        recording->startRecordingWithInfo({});
        ASSERT_TRUE(recording->isRecording());
        ASSERT_TRUE(spinUntilFrames(*recording, 3));
        mFreeSpace = c.free;
        recording->validateAvailableSpace();
        mFreeSpace = qint64(1) << 40;
        EXPECT_EQ(questioned, c.answer.has_value()) << c.free;
        EXPECT_EQ(recording->isRecording(), c.recording) << c.free;
        EXPECT_EQ(recording->isPaused(), c.paused) << c.free;
        EXPECT_EQ(!mDelegate.result.isEmpty(), c.kept) << c.free;
        if (c.told) {
            ASSERT_TRUE(testsupport::spinUntil([&] {
                return bus.notifications().notices().size() == noticesBefore + 1;
            })) << c.free;
            const testsupport::FakeNotifications::Notice notice = bus.notifications().notices().last();
            EXPECT_EQ(notice.title,
                      platform::localized(QStringLiteral("Recording_Paused_Due_To_Space_Title")));
            EXPECT_EQ(notice.text,
                      platform::localized(QStringLiteral("Recording_Stopped_Due_To_Space_Message")));
        } else {
            QCoreApplication::processEvents();
            EXPECT_EQ(bus.notifications().notices().size(), noticesBefore) << c.free;
        }
        if (c.answer == Answer::Delete) {
            EXPECT_EQ(mDelegate.cancelled, 1);
            EXPECT_FALSE(QFileInfo::exists(mPackage));
        }
        if (c.kept) {
            EXPECT_TRUE(platform::MovieFile::open(moviePath()));
        }
        if (recording->isRecording())
            recording->cancelRecording();
        QDir(mPackage).removeRecursively();
    }
    platform::setErrorPresenter(nullptr);
}

// The alerts of the disk-space guard and of a failed movie show texts, not their keys.
TEST(RecordingAlertTexts, EveryKeyTheRecordingAlertsUseHasAText)
{
    const QHash<QString, QString> table =
        platform::readStringsTable(platform::Bundle::mainBundle().pathForResource(
            QStringLiteral("Localizable"), QStringLiteral("strings")));
    for (const char *key :
         {"Recording_Paused_Due_To_Space_Title", "Recording_Paused_Due_To_Space_Message",
          "Recording_Stopped_Due_To_Space_Message", "Stop", "Delete", "CONTINUE", "OK",
          "MovieDiskFullErrorTitle", "MovieDiskFullErrorMessage", "MovieErrorTitle", "MovieErrorMessage"})
        EXPECT_FALSE(table.value(QString::fromLatin1(key)).trimmed().isEmpty()) << key;
}

TEST_F(RecordControllerTest, AWriterThatCannotStartStopsTheRecordersAndRestoresTheOutput)
{
    // The movie's folder is a file: the writer cannot create the movie.
    mSettings.insert(kRecordFilePath, mFolder.filePath(QStringLiteral("blocked/TEMP.mov")));
    QFile blocker(mFolder.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    auto recording = controller();
    recording->startRecordingWithInfo(bothSources());
    EXPECT_FALSE(recording->isRecording());
    EXPECT_EQ(mDelegate.error.value(kMovieError).toInt(), -1);
    EXPECT_TRUE(recording->audioRecorders().empty());
    EXPECT_EQ(mServer->defaultSinkName(), QStringLiteral("Speakers"));
    EXPECT_FALSE(recording->isSpaceValidatorRunning());
}

TEST_F(RecordControllerTest, CancelDiscardsThePackageAndStopsIgnoreWhatFollows)
{
    auto recording = controller();
    recording->startRecordingWithInfo({});
    ASSERT_TRUE(spinUntilFrames(*recording, 3));
    recording->cancelRecording();
    EXPECT_EQ(mDelegate.cancelled, 1);
    EXPECT_FALSE(QFileInfo::exists(mPackage));
    EXPECT_FALSE(recording->isRecording());
    // Late requests do nothing.
    recording->stopRecording();
    recording->pauseOrResumeRecording(1);
    EXPECT_TRUE(mDelegate.result.isEmpty());
    EXPECT_TRUE(mDelegate.error.isEmpty());
}

TEST_F(RecordControllerTest, AMovieLeftByADeadRecordingMakesWayButALiveOneDoesNot)
{
    // What a killed recording leaves: a half movie in the package, which nobody holds any more.
    ASSERT_TRUE(QDir().mkpath(mPackage + QStringLiteral("/Original")));
    QFile stale(moviePath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("half a movie");
    stale.close();
    auto first = controller();
    first->startRecordingWithInfo({});
    ASSERT_TRUE(first->isRecording());
    // A second recording into the same package while the first runs is refused; the first is untouched.
    RecordingDelegate other;
    auto second = RKVideoRecorderCreator::sharedRecorderCreator()->recorderForType(9, &other, mSettings);
    second->setRecordingArea(QRectF(0, 80, 640, 150), mWindowServer->mainDisplay().displayID);
    second->startRecordingWithInfo({});
    EXPECT_EQ(other.error.value(kMovieError).toInt(), -1);
    ASSERT_TRUE(spinUntilFrames(*first, 5));
    first->stopRecording();
    ASSERT_FALSE(mDelegate.result.isEmpty());
    EXPECT_TRUE(platform::MovieFile::open(moviePath()));
}

TEST_F(RecordControllerTest, AFollowMouseAreaGoesWithThePointerAndStaysOnItsDisplay)
{
    struct Case {
        int type;
        QPoint pointer;  // root pixels
        QRectF expected; // the area afterwards, display space
    };
    // The area starts at (0, 80) 200 x 150 on the 640 x 480 display.
    for (const Case &c : {Case{11, QPoint(300, 300), QRectF(200, 225, 200, 150)},
                          Case{11, QPoint(630, 470), QRectF(440, 330, 200, 150)},
                          Case{10, QPoint(100, 100), QRectF(0, 80, 200, 150)},
                          Case{10, QPoint(350, 100), QRectF(150, 80, 200, 150)}}) {
        mX->movePointer(QPoint(50, 100));
        mX->sync();
        auto recording = controller(c.type);
        recording->setRecordingArea(QRectF(0, 80, 200, 150), mWindowServer->mainDisplay().displayID);
        recording->startRecordingWithInfo({});
        ASSERT_TRUE(recording->isRecording());
        ASSERT_TRUE(spinUntilFrames(*recording, 2));
        mX->movePointer(c.pointer);
        mX->sync();
        EXPECT_TRUE(testsupport::spinUntil([&] { return recording->followedArea() == c.expected; }, 5000))
            << c.type << " " << c.pointer.x() << "," << c.pointer.y();
        // The reader's area in the form the writer crops by: y is the bottom edge measured down.
        EXPECT_EQ(recording->videoRecorder()->captureRect(),
                  QRectF(c.expected.left(), c.expected.bottom(), c.expected.width(), c.expected.height()));
        recording->cancelRecording();
    }
}

TEST_F(RecordControllerTest, TheReaderInfoMeasuresTheAreaFromTheDisplaysLowerLeftCorner)
{
    struct Case {
        int type;
        QRectF area; // display space
        QRectF inView;
        bool followMouse;
    };
    for (const Case &c : {Case{9, QRectF(100.6, 80.2, 200, 150), QRectF(100, 250, 200, 150), false},
                          Case{9, QRectF(600, 400, 100, 100), QRectF(600, 0, 40, 80), false},
                          Case{10, QRectF(100, 80, 200, 150), QRectF(100, 230, 200, 150), true},
                          Case{8, QRectF(100, 80, 200, 150), QRectF(0, 0, 640, 480), false}}) {
        auto recording = controller(c.type);
        recording->setRecordingArea(c.area, mWindowServer->mainDisplay().displayID);
        const QVariantMap info = recording->readerInfoWithOptions({{kCaptureMouseCursor, 1}});
        EXPECT_EQ(info.value(kRecordAreaInView).toRectF(), c.inView) << c.type;
        EXPECT_EQ(info.value(kFollowMouseCursor).toBool(), c.followMouse);
        EXPECT_EQ(info.value(kReaderDisplayID).toLongLong(), qint64(mWindowServer->mainDisplay().displayID));
        EXPECT_EQ(info.value(kRecordFPS).toInt(), kFps);
        EXPECT_TRUE(info.value(kCaptureMouseCursor).toBool());
    }
}

} // namespace

TEST_F(RecordControllerTest, TheCountdownFliesIntoTheStatusItemWhereTheTrayPutIt)
{
    mDelegate.statusItem = QRectF(100, 400, 24, 20);
    auto recording = controller();
    ASSERT_TRUE(recording && recording->recordingAssistant());
    EXPECT_EQ(recording->recordingAssistant()->statusItemCenter(), QPointF(112, 410));
    // A tray that does not say where the item is: the top-right corner instead.
    mDelegate.statusItem = QRectF();
    const QPointF corner = recording->recordingAssistant()->statusItemCenter();
    EXPECT_NE(corner, QPointF(112, 410));
    EXPECT_GT(corner.x(), 600);
}
