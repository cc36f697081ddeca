/*
 * Exercises the capture kit from device discovery through a running session to the finished movie,
 * with test devices and a sound server of its own. Device lists set on gDevices reach the shared
 * monitor; a Capture then wires devices, session and outputs together, and the tests look at the
 * pictures, counts and files that come out. Much of this is reported later, so tests spin until a
 * condition holds before they compare. The recorder tests need no session: they append pictures
 * with times of their own and read the movie back. Device list and monitor are shared by the whole
 * process, so tests that need certain devices set the list first.
 */
#include "BFCaptureKitForMac/BFCaptureDevice.h"
#include "BFCaptureKitForMac/BFCaptureOutput.h"
#include "BFCaptureKitForMac/BFCaptureSession.h"
#include "BFCaptureKitForMac/BFCaptureUtility.h"
#include "BFCaptureKitForMac/BFFPSObserver.h"
#include "BFCaptureKitForMac/BFMovieFileOutput.h"
#include "BFCaptureKitForMac/BFPreview.h"
#include "BFCaptureKitForMac/BFStillImageOutput.h"
#include "BFCaptureKitForMac/CTCustomMovieFileOutput.h"
#include "Platform/Foundation/FileSystem.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Media/Capture/CaptureDevices.h"
#include "Platform/Media/MovieFile.h"
#include "Platform/System/MachineIdentity.h"
#include "support/CaptureTestDevices.h"
#include "support/Media/MovieProbe.h"
#include "support/PulseDaemon.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using testsupport::spinUntil;

namespace {

// Listed before the capture layer's first use, so that it watches this list.
testsupport::CaptureTestDevices gDevices(true);

// The leading flag tells cameras (true) from microphones (false).
const testsupport::CaptureTestDevices::Device kCamera{true, QStringLiteral("test-camera"),
                                                      QStringLiteral("Test Camera")};
const testsupport::CaptureTestDevices::Device kSecondCamera{true, QStringLiteral("test-camera-2"),
                                                            QStringLiteral("Second Test Camera")};
const testsupport::CaptureTestDevices::Device kMicrophone{false, QStringLiteral("test-microphone"),
                                                          QStringLiteral("Test Microphone")};

// The sound server the monitor's microphone provider talks to is the test's own.
platform::CaptureDeviceMonitor &monitor()
{
    // A static local, so the server starts once, on the first call, and before shared() below is
    // reached. It is not deleted and lasts as long as the process, as the monitor may go on using
    // it.
    static testsupport::PulseDaemon *daemon = [] {
        auto *d = new testsupport::PulseDaemon();
        d->start({});
        return d;
    }();
    (void)daemon;
    return platform::CaptureDeviceMonitor::shared();
}

// Keeps the monitor's order and any repeats, which lets a test count how often one id is listed.
QStringList ids(platform::CaptureMediaType type)
{
    QStringList found;
    for (const auto &device : monitor().devices(type))
        found.append(device.uniqueId);
    return found;
}

bool listed(const QString &id)
{
    return monitor().deviceWithId(id).has_value();
}

// Sets the list and waits until the monitor knows each device in it. It does not wait for devices
// left out of the list to disappear. The ASSERT macros need a function returning void, and a
// failure in one ends this helper, not the test that called it.
void useDevices(const QList<testsupport::CaptureTestDevices::Device> &devices)
{
    // Called for its side effect: sound server and monitor must be up before the list changes.
    monitor();
    ASSERT_TRUE(gDevices.set(devices));
    ASSERT_TRUE(spinUntil([&] {
        for (const auto &device : devices)
            if (!listed(device.uniqueId))
                return false;
        return true;
    }));
}

// Counts what the output delivers. The counters are atomic so that a test may read them whatever
// thread the output calls from.
struct CountingDelegate : BFCaptureOutputDelegate {
    std::atomic<int> descriptions{0};
    std::atomic<int> samples{0};
    void captureOutputDidGenerateDataDescription(BFCaptureOutput *) override { ++descriptions; }
    void captureOutputDidGenerateSampleBuffer(BFCaptureOutput *, const BFSampleBuffer &) override
    {
        ++samples;
    }
};

// A camera and a microphone wired to a data output with a preview, a still output and a file output.
struct Capture {
    std::shared_ptr<BFCaptureDevice> camera = std::make_shared<BFCaptureDevice>(kBFMediaTypeVideo);
    std::shared_ptr<BFCaptureDevice> microphone = std::make_shared<BFCaptureDevice>(kBFMediaTypeAudio);
    std::shared_ptr<BFCaptureOutput> data = std::make_shared<BFCaptureOutput>();
    std::shared_ptr<BFStillImageOutput> still = std::make_shared<BFStillImageOutput>();
    std::shared_ptr<BFMovieFileOutput> movie = std::make_shared<BFMovieFileOutput>();
    // Preview and delegate are plain members handed to the data output by address, so they have to
    // outlive its use of them.
    BFPreview preview;
    CountingDelegate delegate;
    // Declared last and therefore destroyed first, while the outputs, preview and delegate it
    // feeds still exist.
    BFCaptureSession session;

    explicit Capture(const QString &cameraId = kCamera.uniqueId,
                     const QString &microphoneId = kMicrophone.uniqueId)
    {
        camera->setDevice(cameraId);
        microphone->setDevice(microphoneId);
        data->setDelegate(&delegate);
        data->setPreviewOutput(&preview);
        session.setVideoCaptureDevice(camera);
        session.setAudioCaptureDevice(microphone);
        session.setCustomCaptureOutput(data);
        session.setStillImageOutput(still);
        session.setMovieFileOutput(movie);
        // Comes after all the parts are set; tests read the session's inputs straight after
        // construction.
        session.configure();
    }
    // Runs before any member is destroyed, also when a failed ASSERT leaves a test early with the
    // capture still running.
    ~Capture() { session.stopRunning(); }
};

// The colour bars of the test camera, left to right, in the upper part of the picture.
const QList<QRgb> kBars = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
                           qRgb(255, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 0, 255)};

// Compares one pixel from the middle of each of the seven bars, a quarter of the way down. In a
// picture 640 wide, x is 640 * 1 / 14 = 45 for the first bar and 640 * 13 / 14 = 594 for the last,
// well away from the edges where neighbouring colours blend. A null picture shows no bars.
bool showsColourBars(const QImage &image)
{
    if (image.isNull())
        return false;
    for (int bar = 0; bar < kBars.size(); ++bar) {
        const QRgb pixel = image.pixel(image.width() * (2 * bar + 1) / 14, image.height() / 4);
        // Each colour channel may be off by up to 24, since JPEG and video compression shift
        // colours slightly.
        if (std::abs(qRed(pixel) - qRed(kBars[bar])) > 24 ||
            std::abs(qGreen(pixel) - qGreen(kBars[bar])) > 24 ||
            std::abs(qBlue(pixel) - qBlue(kBars[bar])) > 24)
            return false;
    }
    return true;
}

// The ids the monitor reports connected and disconnected while this lives.
struct Events {
    QStringList connected, disconnected;
    // Receiver of both connections. Qt drops them when it is destroyed, and as it is declared
    // after the lists it goes first, so no signal can append to a list that is gone.
    QObject context;
    Events()
    {
        QObject::connect(&monitor(), &platform::CaptureDeviceMonitor::deviceConnected, &context,
                         [this](const platform::CaptureDeviceInfo &d) { connected.append(d.uniqueId); });
        QObject::connect(&monitor(), &platform::CaptureDeviceMonitor::deviceDisconnected, &context,
                         [this](const platform::CaptureDeviceInfo &d) { disconnected.append(d.uniqueId); });
    }
};

} // namespace

TEST(CaptureDevices, TestDevicesComeAndGoWithTheirListAndAreNeverListedTwice)
{
    useDevices({kCamera, kMicrophone});
    EXPECT_TRUE(ids(platform::CaptureMediaType::Video).contains(kCamera.uniqueId));
    EXPECT_TRUE(ids(platform::CaptureMediaType::Audio).contains(kMicrophone.uniqueId));
    EXPECT_EQ(monitor().deviceWithId(kCamera.uniqueId)->name, kCamera.name);

    // Created once the first two devices are listed, so that only later changes are counted.
    Events events;
    ASSERT_TRUE(gDevices.set({kCamera, kMicrophone, kSecondCamera}));
    ASSERT_TRUE(spinUntil([&] { return events.connected.count() == 1; }));
    EXPECT_EQ(events.connected.front(), kSecondCamera.uniqueId);

    // The same list again (a provider that reports present devices again) adds nothing.
    ASSERT_TRUE(gDevices.set({kCamera, kMicrophone, kSecondCamera, kSecondCamera}));
    // The removal also serves as a marker: by the time its disconnect arrives, a second connect
    // caused by the repeated list has had its chance to show up in the count below.
    ASSERT_TRUE(gDevices.remove(kSecondCamera.uniqueId));
    ASSERT_TRUE(spinUntil([&] { return events.disconnected.count() == 1; }));
    EXPECT_EQ(events.connected.count(), 1);
    EXPECT_EQ(ids(platform::CaptureMediaType::Video).count(kCamera.uniqueId), 1);
    EXPECT_FALSE(listed(kSecondCamera.uniqueId));
}

TEST(CaptureDevices, AMicrophoneOfTheSoundServerConnectsAndDisconnectsWhileWatched)
{
    // Has to come before the variable is read: its constructor calls monitor(), which starts the
    // test's sound server.
    Events events;
    const QString server = qEnvironmentVariable("PULSE_SERVER");
    ASSERT_FALSE(server.isEmpty());
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("--server=") + server, QStringLiteral("load-module"),
                                          QStringLiteral("module-null-source"),
                                          QStringLiteral("source_name=ravik_plugged_microphone")});
    ASSERT_TRUE(pactl.waitForFinished(10000));
    // pactl prints the index of the module it loaded. It is needed to unload the same module
    // below, and an empty answer means that loading failed.
    const QString module = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(module.isEmpty()) << pactl.readAllStandardError().constData();
    ASSERT_TRUE(spinUntil([&] { return listed(QStringLiteral("ravik_plugged_microphone")); }));
    EXPECT_EQ(monitor().deviceWithId(QStringLiteral("ravik_plugged_microphone"))->mediaType,
              platform::CaptureMediaType::Audio);
    // Sound outputs' monitor sources are no microphones.
    for (const QString &id : ids(platform::CaptureMediaType::Audio))
        EXPECT_FALSE(id.endsWith(QLatin1String(".monitor"))) << id.toStdString();

    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("--server=") + server, QStringLiteral("unload-module"), module});
    // Once unloaded, the source has to vanish from the list without anyone asking the monitor to
    // look again.
    ASSERT_TRUE(pactl.waitForFinished(10000));
    ASSERT_TRUE(spinUntil([&] { return !listed(QStringLiteral("ravik_plugged_microphone")); }));
    EXPECT_TRUE(events.disconnected.contains(QStringLiteral("ravik_plugged_microphone")));
}

TEST(CaptureSession, StartsReconfiguresStopsAndCleansUp)
{
    // The second camera is listed from the start, so the switch further down need not wait for it.
    useDevices({kCamera, kMicrophone, kSecondCamera});
    Capture capture;
    ASSERT_EQ(capture.session.inputs().size(), 2u);
    EXPECT_EQ(capture.session.pipelineState(), platform::CapturePipeline::State::Stopped);

    capture.session.startRunning();
    EXPECT_TRUE(capture.session.isRunning());
    ASSERT_TRUE(spinUntil(
        [&] { return capture.session.pipelineState() == platform::CapturePipeline::State::Running; }));
    EXPECT_TRUE(capture.session.capturesVideo());
    EXPECT_TRUE(capture.session.capturesAudio());
    // The delegate's count rises with each sample, so passing 3 shows a steady flow and not just a
    // first picture.
    ASSERT_TRUE(spinUntil([&] { return capture.delegate.samples > 3; }));
    // The format is described once, not with each sample.
    EXPECT_EQ(capture.delegate.descriptions, 1);
    EXPECT_EQ(capture.data->videoFormatDescription(), QSize(640, 480));
    EXPECT_TRUE(showsColourBars(capture.preview.fullResolutionImage()));

    // Another camera: the capture goes on with it.
    auto other = std::make_shared<BFCaptureDevice>(kBFMediaTypeVideo);
    other->setDevice(kSecondCamera.uniqueId);
    // The change of camera is bracketed by begin and commit while the session runs; afterwards
    // there must still be two inputs, the new camera having taken the old one's place.
    capture.session.beginConfiguration();
    capture.session.setVideoCaptureDevice(other);
    capture.session.commitConfiguration();
    ASSERT_EQ(capture.session.inputs().size(), 2u);
    EXPECT_EQ(capture.session.inputs().front()->uniqueId, kSecondCamera.uniqueId);
    ASSERT_TRUE(spinUntil(
        [&] { return capture.session.pipelineState() == platform::CapturePipeline::State::Running; }));
    // Taken after the session is back in Running; the count has to grow from here, so samples of
    // the first camera cannot satisfy the check.
    const int before = capture.delegate.samples;
    ASSERT_TRUE(spinUntil([&] { return capture.delegate.samples > before + 3; }));

    capture.session.stopRunning();
    EXPECT_FALSE(capture.session.isRunning());
    EXPECT_EQ(capture.session.pipelineState(), platform::CapturePipeline::State::Stopped);
    // The count at the stop. Events are processed after the cleanup, so a sample still queued for
    // delivery would raise it and fail the last comparison.
    const int stopped = capture.delegate.samples;
    capture.session.cleanup();
    EXPECT_TRUE(capture.session.inputs().empty());
    EXPECT_EQ(capture.session.outputCount(), 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(capture.delegate.samples, stopped);
}

TEST(CaptureSession, ADeviceThatIsGoneLeavesOnlyWhatCanBeCaptured)
{
    useDevices({kCamera, kMicrophone});
    // The unknown microphone is no error: configuring leaves it out, and the camera alone makes up
    // the inputs.
    Capture capture(kCamera.uniqueId, QStringLiteral("no-such-microphone"));
    ASSERT_EQ(capture.session.inputs().size(), 1u);
    capture.session.startRunning();
    EXPECT_TRUE(capture.session.capturesVideo());
    EXPECT_FALSE(capture.session.capturesAudio());
}

TEST(CaptureSession, ARunTimeFailureIsPostedFromTheSessionThatFailed)
{
    useDevices({kCamera, kMicrophone});
    Capture failing;
    // A second running session on the same devices, there to show that the notification names the
    // one that failed.
    Capture other;
    failing.session.startRunning();
    other.session.startRunning();
    ASSERT_TRUE(spinUntil(
        [&] { return failing.session.pipelineState() == platform::CapturePipeline::State::Running; }));
    QList<const void *> senders;
    QString text;
    auto &center = platform::NotificationCenter::defaultCenter();
    // No sender is given, so notifications from either session would be noted, and one sent in the
    // name of the wrong session would appear in the list.
    const auto token = center.addObserver(
        kBFCaptureSessionRuntimeErrorNotification, nullptr, [&](const platform::Notification &notification) {
            senders.append(notification.object);
            text = notification.userInfo.value(kBFCaptureSessionErrorKey).toString();
        });
    failing.session.postRuntimeError(QStringLiteral("Could not read from resource."));
    ASSERT_TRUE(spinUntil([&] { return !senders.isEmpty(); }));
    // One more round of events, so that a second notification for the same failure would be caught
    // too.
    QCoreApplication::processEvents();
    // The observer refers to local variables and has to go before they do; the notification centre
    // outlives the test.
    center.removeObserver(token);
    EXPECT_EQ(senders, QList<const void *>{&failing.session});
    EXPECT_EQ(text, QStringLiteral("Could not read from resource."));
}

TEST(StillImageOutput, APhotoIsAJpegOfTheCamerasPicture)
{
    useDevices({kCamera, kMicrophone});
    Capture capture;
    QByteArray jpeg;
    platform::Error error;
    std::atomic<int> answers{0};
    // Raises the counter last, so that once a test sees the new count, data and error are already
    // in place.
    auto handler = [&](const QByteArray &data, const QVariantMap &, const platform::Error &e) {
        jpeg = data;
        error = e;
        ++answers;
    };
    // Without a capture there is no picture to take.
    capture.still->captureWithCompletionHandler(handler);
    // The refusal arrives before the call returns, which is why there is no spinning here.
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(jpeg.isEmpty());
    EXPECT_FALSE(error.isNull());

    capture.session.startRunning();
    capture.still->captureWithCompletionHandler(handler);
    ASSERT_TRUE(spinUntil([&] { return answers == 2; }));
    EXPECT_TRUE(error.isNull());
    // FF D8 is the marker that each JPEG file starts with.
    ASSERT_TRUE(jpeg.startsWith("\xff\xd8"));
    const QImage photo = QImage::fromData(jpeg, "JPEG");
    EXPECT_EQ(photo.size(), QSize(640, 480));
    EXPECT_TRUE(showsColourBars(photo));
    QCoreApplication::processEvents();
    // After another round of events the count is still 2: one answer for each request.
    EXPECT_EQ(answers, 2);

    capture.still->setZoomFactor(2.0);
    // Zooming by 2 halves both sides, 640 x 480 to 320 x 240; the result is not enlarged again.
    EXPECT_EQ(capture.still->stillImageFromPicture(photo).size(), QSize(320, 240));
    // Without the reset, the zoom would also shrink the picture in the orientation check, which
    // expects the full sides, swapped.
    capture.still->resetZoomFactor();
    EXPECT_EQ(capture.still->zoomFactor(), 1.0);
    capture.still->setOrientation(1);
    EXPECT_EQ(capture.still->stillImageFromPicture(photo).size(), QSize(480, 640));
}

TEST(MovieFileOutput, ARecordingWithAPauseHasPictureAndSoundOfTheSameLength)
{
    useDevices({kCamera, kMicrophone});
    Capture capture;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("movie.mov"));
    // A file already lies at the path, so the recording has to replace it and not refuse or
    // append.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    old.close();

    QStringList started;
    QList<platform::Error> finished;
    int completions = 0;
    capture.movie->didStartRecording = [&](const QString &p) { started.append(p); };
    capture.movie->didFinishRecording = [&](const QString &, const platform::Error &e) {
        finished.append(e);
    };
    capture.session.startRunning();
    capture.movie->startRecordingAtURL(path);
    ASSERT_TRUE(spinUntil([&] { return capture.movie->recordedDuration() >= 1.0; }));
    EXPECT_EQ(started, QStringList{path});
    capture.movie->pauseRecording();
    const double atPause = capture.movie->recordedDuration();
    const int samplesAtPause = capture.delegate.samples;
    // Samples keep coming while the recording is paused, so their count serves as the clock for
    // the pause.
    ASSERT_TRUE(spinUntil([&] { return capture.delegate.samples > samplesAtPause + 30; })); // a second paused
    // Half a second of leeway for what was already on its way when the pause began.
    EXPECT_LE(capture.movie->recordedDuration(), atPause + 0.5);
    capture.movie->resumeRecording();
    ASSERT_TRUE(spinUntil([&] { return capture.movie->recordedDuration() >= 2.0; }));
    capture.movie->stopRecordingWithCompletionHandler([&](const platform::Error &) { ++completions; });
    ASSERT_TRUE(spinUntil([&] { return completions == 1; }));
    // By the time the completion handler has run, didFinishRecording must have been called as
    // well, and only once.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.front().isNull()) << finished.front().localizedDescription().toStdString();

    auto movie = platform::MovieFile::open(path);
    ASSERT_TRUE(movie);
    double videoSeconds = 0, audioSeconds = 0;
    for (const auto &track : movie->tracks()) {
        if (track.kind == platform::MediaTrack::Kind::Video) {
            videoSeconds = track.duration.seconds();
            EXPECT_EQ(track.size, QSize(640, 480));
        } else if (track.kind == platform::MediaTrack::Kind::Audio) {
            audioSeconds = track.duration.seconds();
        }
    }
    // Between one and a half and two and a half seconds recorded, the second of pause left out of both tracks
    // (sound that went on at its own times would run a second longer than the picture).
    EXPECT_GT(videoSeconds, 1.4);
    EXPECT_LT(videoSeconds, 2.9);
    // The tolerance is well below the second of pause, so a pause cut from one track but not from
    // the other would fail here.
    EXPECT_NEAR(audioSeconds, videoSeconds, 0.4);
    EXPECT_TRUE(showsColourBars(movie->frameAtTime(1.0)));
    // The sound as the microphone gave it, in AAC; the movie names the machine.
    const testsupport::ProbedMovie probed = testsupport::probeMovie(path);
    ASSERT_TRUE(probed.error.isEmpty()) << probed.error.toStdString();
    ASSERT_TRUE(probed.picture && probed.sound);
    EXPECT_EQ(probed.picture->codec, QStringLiteral("h264"));
    EXPECT_EQ(probed.sound->codec, QStringLiteral("aac"));
    EXPECT_EQ(probed.sound->sampleRate, 48000);
    EXPECT_EQ(probed.sound->channels, 2);
    EXPECT_EQ(probed.tags.value(QStringLiteral("model")), platform::machineModel());
    // No location was given to this recording, so the tag must be absent, not empty.
    EXPECT_FALSE(probed.tags.contains(QStringLiteral("location")));
}

TEST(MovieFileOutput, StoppingBeforeAnyPictureReportsThatNothingWasCaptured)
{
    // An output without a session, so no picture can reach it between start and stop.
    BFMovieFileOutput output;
    QTemporaryDir folder;
    QList<platform::Error> finished;
    output.didFinishRecording = [&](const QString &, const platform::Error &e) { finished.append(e); };
    output.startRecordingAtURL(folder.filePath(QStringLiteral("none.mov")));
    int completions = 0;
    output.stopRecordingWithCompletionHandler([&](const platform::Error &) { ++completions; });
    // Checked without spinning: with nothing captured, the completion runs before the stop call
    // returns.
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.front().code(), -11805);
}

namespace {

// Collects a recorder's reports. Plain ints are enough here, unlike in CountingDelegate, because
// the recorders are told to report on bfMainQueue() and the tests see the counts change while they
// spin.
struct RecorderEvents : MovieRecorderDelegate {
    int prepared = 0, terminated = 0, finished = 0;
    QList<platform::Error> failures;
    void movieRecorderDidFinishPreparing(CTCustomMovieFileOutput *) override { ++prepared; }
    void movieRecorderDidFailWithError(CTCustomMovieFileOutput *, const platform::Error &e) override
    {
        failures.append(e);
    }
    void movieRecorderDidTerminate(CTCustomMovieFileOutput *) override { ++terminated; }
    void movieRecorderDidFinishRecording(CTCustomMovieFileOutput *) override { ++finished; }
};

// Has the same size as the track that preparedRecorder declares.
QImage picture()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// Takes a new recorder through the required order: tracks first, then the delegate, then
// preparing. It also returns when preparing failed, so callers check events.prepared before
// appending. The events object has to outlive the recorder, which the tests ensure by declaring it
// first.
std::shared_ptr<CTCustomMovieFileOutput> preparedRecorder(const QString &path, RecorderEvents *events)
{
    auto recorder = CTCustomMovieFileOutput::initWithURL(path);
    recorder->addVideoTrackWithSourceFormatDescription(QSize(320, 240), QTransform());
    recorder->setDelegate(events, bfMainQueue());
    recorder->prepareToRecord();
    spinUntil([&] { return events->prepared == 1 || !events->failures.isEmpty(); });
    return recorder;
}

constexpr qint64 kFrame = 40'000'000; // 25 pictures a second

} // namespace

TEST(MovieRecorder, APauseIsCutOutOfTheTimeLineAndTheFirstPictureIsKept)
{
    QTemporaryDir folder;
    RecorderEvents events;
    const QString path = folder.filePath(QStringLiteral("paused.mov"));
    auto recorder = preparedRecorder(path, &events);
    ASSERT_EQ(events.prepared, 1);
    EXPECT_EQ(recorder->duration(), 0.0f);
    qint64 t = 0; // the capture's clock starts at 0: the first picture is not "unset"
    // Pictures 0 to 25, so 26 are written.
    for (; t <= 25 * kFrame; t += kFrame)
        recorder->appendVideoPixelBuffer(picture(), t);
    recorder->pauseRecording();
    // Pictures 26 to 125 are appended during the pause and must be dropped without an error: 100 *
    // 40 ms is four seconds.
    for (; t < 126 * kFrame; t += kFrame) // four seconds paused
        recorder->appendVideoPixelBuffer(picture(), t);
    recorder->resumeRecording();
    // Pictures 126 to 163, 38 more. The first of them should follow picture 25 directly on the
    // movie's time line.
    for (; t <= 163 * kFrame; t += kFrame)
        recorder->appendVideoPixelBuffer(picture(), t);
    // 64 pictures are written, the last starting at 63 * 40 ms = 2.52 s.
    EXPECT_EQ(recorder->duration(), 3.0f); // 2.52 s written, rounded
    recorder->finishRecording();
    ASSERT_TRUE(spinUntil([&] { return events.finished == 1; }));
    EXPECT_EQ(recorder->status(), CTCustomMovieFileOutput::Finished);
    auto movie = platform::MovieFile::open(path);
    ASSERT_TRUE(movie);
    // The track also counts the time the last picture is shown: 64 * 40 ms = 2.56 s.
    EXPECT_NEAR(movie->tracks().front().duration.seconds(), 2.56, 0.1);
}

TEST(MovieRecorder, AFullDiskEndsTheRecordingOnceAndKeepsWhatWasWritten)
{
    QTemporaryDir folder;
    // The defaults are shared by the whole process, so the key is removed again further down.
    platform::UserDefaults::standardUserDefaults().setObject(folder.path(), kPackageLoactionKey);
    RecorderEvents events;
    const QString path = folder.filePath(QStringLiteral("full.mov"));
    auto recorder = preparedRecorder(path, &events);
    ASSERT_EQ(events.prepared, 1);
    qint64 t = 0;
    // 50 pictures make two seconds, written while there is still room; the check at the end
    // expects more than 1.5 of them in the file.
    for (; t < 50 * kFrame; t += kFrame)
        recorder->appendVideoPixelBuffer(picture(), t);
    // The volume now has less room than the guard asks for.
    recorder->setMinFreeDiskSpace(platform::availableDiskSpace(folder.path()).value_or(0) +
                                  (qint64(1) << 40));
    // Appending goes on after the failure. The calls must neither throw nor report the failure
    // again, which the count of 1 below confirms.
    for (int i = 0; i < 30; ++i, t += kFrame)
        recorder->appendVideoPixelBuffer(picture(), t);
    ASSERT_TRUE(spinUntil([&] { return !events.failures.isEmpty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(events.failures.size(), 1);
    EXPECT_EQ(events.failures.front().code(), kAVErrorDiskFull);
    EXPECT_TRUE(recorder->isDiskSpaceFull());
    EXPECT_EQ(recorder->status(), CTCustomMovieFileOutput::Failed);
    // Finishing after the failure says nothing.
    recorder->finishRecording();
    QCoreApplication::processEvents();
    EXPECT_EQ(events.finished, 0);
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kPackageLoactionKey);

    // The failed recording must still have left a file that opens and plays.
    auto movie = platform::MovieFile::open(path);
    ASSERT_TRUE(movie);
    EXPECT_GT(movie->tracks().front().duration.seconds(), 1.5);
}

TEST(MovieRecorder, CallsOutOfOrderAreTheCallersFault)
{
    QTemporaryDir folder;
    auto recorder = CTCustomMovieFileOutput::initWithURL(folder.filePath(QStringLiteral("order.mov")));
    // An empty path yields no recorder at all, rather than one that fails later.
    EXPECT_FALSE(CTCustomMovieFileOutput::initWithURL(QString()));
    // Nothing can be appended or finished before the recorder is prepared.
    EXPECT_THROW(recorder->appendVideoPixelBuffer(picture(), 0), BFCaptureKitException);
    EXPECT_THROW(recorder->finishRecording(), BFCaptureKitException);
    // The made-up pointer is never followed: a delegate without a queue is refused at once. It
    // only has to be non-null.
    EXPECT_THROW(recorder->setDelegate(reinterpret_cast<MovieRecorderDelegate *>(1), nullptr),
                 BFCaptureKitException);
    recorder->addVideoTrackWithSourceFormatDescription(QSize(320, 240), QTransform());
    // A recorder takes one video track; the second is refused even with the same size.
    EXPECT_THROW(recorder->addVideoTrackWithSourceFormatDescription(QSize(320, 240), QTransform()),
                 BFCaptureKitException);
    RecorderEvents events;
    recorder->setDelegate(&events, bfMainQueue());
    recorder->prepareToRecord();
    // Refused although the first preparing has not reported back yet. Tracks, too, can no longer
    // be added from that moment.
    EXPECT_THROW(recorder->prepareToRecord(), BFCaptureKitException);
    EXPECT_THROW(recorder->addAudioTrackWithSourceFormatDescription(48000, 2), BFCaptureKitException);
    ASSERT_TRUE(spinUntil([&] { return events.prepared == 1; }));
    recorder->terminateRecording();
    ASSERT_TRUE(spinUntil([&] { return events.terminated == 1; }));
    // Terminating is reported as such and must not also look like a finished movie.
    EXPECT_EQ(events.finished, 0);
}

TEST(FrameRateGate, TheModelTableAndTheGate)
{
    struct Case {
        const char *model;
        qint64 fps;
    };
    // The models are matched by their full identifier, and one that is not in the table gives -1.
    for (const Case &c :
         {Case{"MacBook6,1", 100}, Case{"MacBook5,1", 100}, Case{"MacBookPro7,1", 120}, Case{"iMac8,1", 160},
          Case{"MacBook7,1", 80}, Case{"Macmini5,1", -1}, Case{"ThinkPad X1 Carbon", -1}})
        EXPECT_EQ(BFFPSObserver::targetFPS(QString::fromLatin1(c.model)), c.fps) << c.model;

    // For a model without a rate the gate stays open: these frames come a single nanosecond apart
    // and still pass.
    BFFPSObserver off(QStringLiteral("Some PC"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(off.didReceiveFrame(i, false), std::make_pair(false, false));

    // The first of the returned pair says whether the frame is dropped. At 80 a second frames must
    // be at least 1,000,000,000 / 80 = 12,500,000 ns apart, so one that comes after 5,000,000 ns
    // is too early.
    BFFPSObserver gate(QStringLiteral("MacBook7,1")); // at most 80 a second
    EXPECT_EQ(gate.didReceiveFrame(0, false), std::make_pair(false, false));
    EXPECT_EQ(gate.didReceiveFrame(5'000'000, false), std::make_pair(true, false)); // 1/200 s later
    // Dropped until a key frame, which is judged by the interval again; the writer never loses one.
    EXPECT_EQ(gate.didReceiveFrame(100'000'000, false), std::make_pair(true, false));
    // A key frame ends the dropping, as it does not depend on the frames lost before it, and its
    // distance to the last one is ample.
    EXPECT_EQ(gate.didReceiveFrame(200'000'000, true), std::make_pair(false, false));
}

TEST(CaptureUtility, TheFastestFormatWinsAndTheLargerAmongEquals)
{
    using F = platform::CaptureVideoFormat;
    const F current{0, 0, 0};
    // The rate is compared before the size: 320 x 240 at 60 beats the larger pictures at 30.
    EXPECT_EQ(BFCaptureUtility::configureVideoCaptureDeviceForHighFrameRate(
                  {{640, 480, 30}, {1280, 720, 30}, {320, 240, 60}}, current),
              (F{320, 240, 60}));
    EXPECT_EQ(BFCaptureUtility::configureVideoCaptureDeviceForHighFrameRate({{640, 480, 30}, {1280, 720, 30}},
                                                                            current),
              (F{1280, 720, 30}));
    // The 240 a second format loses to one at 30, so the highest rate is not taken without limit.
    EXPECT_EQ(BFCaptureUtility::configureVideoCaptureDeviceForHighFrameRate(
                  {{640, 480, 240}, {1280, 720, 30}}, current),
              (F{1280, 720, 30}));
    // With no formats to choose from, the current one is kept.
    EXPECT_EQ(BFCaptureUtility::configureVideoCaptureDeviceForHighFrameRate({}, F{800, 600, 25}),
              (F{800, 600, 25}));
}

TEST(MovieRecorder, ThePicturesBitRateFollowsItsSizeAndTheSoundIsAacAtSixtyFourKilobitsAChannel)
{
    // Bits a second worked out from the pixels: 640 * 480 = 307,200, times 10.1 is 3,102,720; 480
    // * 360 = 172,800, times 4.05 is 699,840. The last row, 639 * 480 = 306,720 pixels, gets the
    // lower factor and so drops to well under half of the first.
    const struct {
        QSize size;
        int bitRate;
    } pictures[] = {
        {{640, 480}, 3102720}, // 10.1 bits a pixel from 640 x 480 up
        {{480, 360}, 699840},  // 4.05 below
        {{1280, 720}, 9308160},
        {{639, 480}, 1242216}, // one pixel narrower than the line
    };
    for (const auto &entry : pictures) {
        const auto settings = CTCustomMovieFileOutput::videoSettingsFor(entry.size);
        EXPECT_EQ(settings.bitRate, entry.bitRate) << entry.size.width() << "x" << entry.size.height();
        EXPECT_EQ(settings.keyFrameInterval, 30);
        EXPECT_EQ(settings.codec, QStringLiteral("avc1"));
    }
    // 64,000 for each channel whatever the sample rate: two channels give 128,000, one gives
    // 64,000.
    const struct {
        int rate, channels, bitRate;
    } sounds[] = {{48000, 2, 128000}, {44100, 1, 64000}};
    for (const auto &entry : sounds) {
        const auto settings = CTCustomMovieFileOutput::audioSettingsFor(entry.rate, entry.channels);
        EXPECT_EQ(settings.codec, QStringLiteral("aac"));
        EXPECT_EQ(settings.sampleRate, entry.rate);
        EXPECT_EQ(settings.channels, entry.channels);
        EXPECT_EQ(settings.bitRate, entry.bitRate);
    }
}

TEST(MovieRecorder, AMovieIsWrittenAtItsBitRateWithItsSoundAndItsMetadata)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("rated.mov"));
    RecorderEvents events;
    auto recorder = CTCustomMovieFileOutput::initWithURL(path);
    recorder->addVideoTrackWithSourceFormatDescription(QSize(640, 480), QTransform());
    recorder->addAudioTrackWithSourceFormatDescription(44100, 1);
    // Set before preparing, together with the tracks; the place must come back as the movie's
    // location tag below.
    recorder->setMetaData({{QStringLiteral("GeoLocation"), QStringLiteral("+35.6586+139.7454/")}});
    recorder->setDelegate(&events, bfMainQueue());
    recorder->prepareToRecord();
    ASSERT_TRUE(spinUntil([&] { return events.prepared == 1; }));
    // Pictures of noise, which no encoder makes smaller than its bit rate allows, and a second's worth
    // of sound at a time.
    std::vector<QImage> noise;
    // A fixed seed gives the same noise on each run, so the measured bit rate does not change with
    // the pictures.
    quint32 seed = 7;
    // Eight pictures used in turn: neighbouring frames always differ, without making 120 separate
    // ones.
    for (int i = 0; i < 8; ++i) {
        QImage image(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            // Pixels are written row by row, since each row is found through scanLine. The
            // multiplication wraps at 32 bits, which the generator relies on, and the top byte is
            // set to 0xff, the opaque value for this format.
            auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = (seed = seed * 1664525u + 1013904223u) | 0xff000000u;
        }
        noise.push_back(image);
    }
    // Rounded down to 33,333,333 ns, so the 120 pictures last about four seconds.
    constexpr qint64 kThirtieth = 1'000'000'000 / 30;
    for (int frame = 0; frame < 120; ++frame) {
        recorder->appendVideoPixelBuffer(noise[size_t(frame) % noise.size()], frame * kThirtieth);
        // At frames 0, 30, 60 and 90 a buffer of 44,100 sound frames is added, one second each.
        // Thirty pictures take 999,999,990 ns, so each buffer starts where the one before ends,
        // but for 10 ns.
        if (frame % 30 == 0) {
            BFSampleBuffer sound;
            sound.kind = BFSampleBuffer::Kind::Audio;
            sound.timeNs = frame * kThirtieth;
            sound.sampleRate = 44100;
            sound.frames = 44100;
            // Samples are kept as one vector for each channel, so mono sound is an outer vector
            // with a single entry.
            auto channels = std::make_shared<std::vector<std::vector<float>>>(1, std::vector<float>(44100));
            // A 440 Hz tone at 0.3 of full level, so the encoder has real sound to work on and not
            // silence.
            for (size_t i = 0; i < channels->front().size(); ++i)
                channels->front()[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(i) / 44100));
            sound.channels = channels;
            recorder->appendAudioSampleBuffer(sound);
        }
    }
    recorder->finishRecording();
    ASSERT_TRUE(spinUntil([&] { return events.finished == 1; }));

    const testsupport::ProbedMovie movie = testsupport::probeMovie(path);
    ASSERT_TRUE(movie.error.isEmpty()) << movie.error.toStdString();
    const auto &picture = movie.picture, &sound = movie.sound;
    ASSERT_TRUE(picture && sound);
    EXPECT_EQ(picture->codec, QStringLiteral("h264"));
    // The encoder only aims at the rate, so the picture may be off by a fifth and the sound by a
    // tenth.
    EXPECT_NEAR(double(picture->bitRate), 3102720.0, 3102720.0 * 0.2);
    EXPECT_EQ(sound->codec, QStringLiteral("aac"));
    EXPECT_EQ(sound->sampleRate, 44100);
    EXPECT_EQ(sound->channels, 1);
    EXPECT_NEAR(double(sound->bitRate), 64000.0, 6400.0);
    EXPECT_EQ(movie.tags.value(QStringLiteral("location")), QStringLiteral("+35.6586+139.7454/"));
    // The model was not part of the metadata given above; the recorder adds it by itself.
    EXPECT_EQ(movie.tags.value(QStringLiteral("model")), platform::machineModel());
}
