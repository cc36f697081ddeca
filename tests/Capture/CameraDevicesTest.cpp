/*
 * Exercises the capture layer against a simulated set of devices: the device list and its
 * notifications, the timer and the countdown that uses one, the choice of a recording format, and
 * capture sessions. The simulated set and the device list that follows it are shared by the tests,
 * so what one test plugs in is still there for the next. Changes and answers may arrive with a
 * delay, hence the waits before many checks. Where something must happen only once, the test keeps
 * waiting after the first time to catch a second.
 */
#include "Capture/BFCountDownTimerView.h"
#include "Capture/RKExtDeviceAVSession.h"
#include "Capture/RKExtDeviceList.h"
#include "Capture/RKTimer.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "support/CaptureTestDevices.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::spinUntil;

namespace {

// Listed before the capture layer's first use, so that it watches this list.
testsupport::CaptureTestDevices gDevices(true);

// The flag marks a camera; listWith uses it to pick the type under which it looks the device up.
const testsupport::CaptureTestDevices::Device kCamera{true, QStringLiteral("desk-camera"),
                                                      QStringLiteral("Desk Camera")};
const testsupport::CaptureTestDevices::Device kMicrophone{false, QStringLiteral("desk-microphone"),
                                                          QStringLiteral("Desk Microphone")};

// Fetches the list before changing the devices, so it exists when the change comes. The wait
// covers arrivals only: a device left from an earlier test may still be listed on return, so
// callers should not assume exact counts. A timeout is not reported here and shows up in the
// caller's own checks.
RKExtDeviceList *listWith(const QList<testsupport::CaptureTestDevices::Device> &devices)
{
    RKExtDeviceList *list = RKExtDeviceList::externalDeviceList();
    gDevices.set(devices);
    spinUntil([&] {
        for (const auto &device : devices)
            if (!list->isDevice(device.uniqueId,
                                device.camera ? RKExtDeviceList::kCameraType : RKExtDeviceList::kAudioType))
                return false;
        return true;
    });
    return list;
}

// Collects the connection and disconnection notifications posted during its lifetime, in order,
// each as the name, a space and the device id. The observer captures this, so an instance must
// stay where it was built.
struct Posted {
    QStringList names;
    Posted()
    {
        auto &center = platform::NotificationCenter::defaultCenter();
        for (const QString &name : {kWebCamConnectionNotification, kWebCamDisconnectionNotification,
                                    kMicrophoneConnectionNotification, kMicrophoneDisconnectionNotification})
            center.addObserver(
                name, RKExtDeviceList::externalDeviceList(),
                [this](const platform::Notification &n) {
                    // Cameras and microphones carry their id under different keys, so the key that
                    // is present decides which one is read.
                    names.append(n.name + u' ' +
                                 n.userInfo
                                     .value(n.userInfo.contains(kWebCamDeviceId) ? kWebCamDeviceId
                                                                                 : kMicrophoneDeviceId)
                                     .toString());
                },
                this);
    }
    // Unregisters by the same pointer that was given as the observer, before the names it appends
    // to are destroyed.
    ~Posted() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
};

} // namespace

TEST(ExtDeviceList, AnswersNothingOutsideItsListsAndOnceForEachDevice)
{
    RKExtDeviceList *list = listWith({kCamera, kMicrophone});
    // Taken from the list rather than assumed to be 1, and used below as the first index past the
    // end.
    const int cameras = list->deviceCountForType(RKExtDeviceList::kCameraType);
    EXPECT_EQ(list->deviceNameAtIndex(-1, RKExtDeviceList::kCameraType), QString());
    EXPECT_EQ(list->deviceNameAtIndex(cameras, RKExtDeviceList::kCameraType), QString());
    EXPECT_EQ(list->deviceNameAtIndex(0, 3), QString());
    EXPECT_EQ(list->deviceCountForType(3), 0);
    EXPECT_EQ(list->deviceCountForType(RKExtDeviceList::kiOSType), 0);
    EXPECT_EQ(list->deviceWithId(kCamera.uniqueId, RKExtDeviceList::kCameraType)->name, kCamera.name);
    EXPECT_FALSE(list->isDevice(kCamera.uniqueId, RKExtDeviceList::kAudioType));
    EXPECT_EQ(RKExtDeviceList::externalDeviceList(), list);

    // A connect report for a listed device (a rescan racing a plug-in) lists it once.
    Posted posted;
    const auto camera = list->deviceWithId(kCamera.uniqueId, RKExtDeviceList::kCameraType);
    // The list does not grow, yet the connection is still posted, as the first entry of the
    // comparison below shows.
    list->deviceDidConnected(*camera);
    EXPECT_EQ(list->deviceCountForType(RKExtDeviceList::kCameraType), cameras);
    // The disconnection of a device no list holds is still told.
    RKCaptureDevice stranger{QStringLiteral("never-listed"), QStringLiteral("Stranger"),
                             platform::CaptureMediaType::Audio, true};
    list->deviceDidDisconnected(stranger);
    // Comparing the whole list also proves the order and that nothing else was posted. The
    // stranger is told as a microphone because its media type is audio.
    EXPECT_EQ(posted.names,
              (QStringList{kWebCamConnectionNotification + u' ' + kCamera.uniqueId,
                           kMicrophoneDisconnectionNotification + QStringLiteral(" never-listed")}));
}

TEST(ExtDeviceList, FollowsDevicesThatComeAndGo)
{
    RKExtDeviceList *list = listWith({kCamera, kMicrophone});
    Posted posted;
    const testsupport::CaptureTestDevices::Device second{true, QStringLiteral("second-camera"),
                                                         QStringLiteral("Second")};
    gDevices.set({kCamera, kMicrophone, second});
    ASSERT_TRUE(spinUntil([&] { return list->isDevice(second.uniqueId, RKExtDeviceList::kCameraType); }));
    // A new device goes to the end of its type's list. The plain 1 selects the cameras here.
    EXPECT_EQ(list->deviceIdAtIndex(list->deviceCountForType(1) - 1, 1), second.uniqueId);
    gDevices.set({kCamera});
    ASSERT_TRUE(
        spinUntil([&] { return !list->isDevice(kMicrophone.uniqueId, RKExtDeviceList::kAudioType); }));
    // Both devices left in one change, but each is waited for on its own, so the test does not
    // depend on which goes first.
    ASSERT_TRUE(spinUntil([&] { return !list->isDevice(second.uniqueId, RKExtDeviceList::kCameraType); }));
    // Looks for single entries instead of comparing the whole list, as the order of the two
    // disconnections is not part of the check.
    EXPECT_TRUE(posted.names.contains(kWebCamConnectionNotification + QStringLiteral(" second-camera")));
    EXPECT_TRUE(posted.names.contains(kWebCamDisconnectionNotification + QStringLiteral(" second-camera")));
    EXPECT_TRUE(posted.names.contains(kMicrophoneDisconnectionNotification + u' ' + kMicrophone.uniqueId));
}

TEST(CameraTimer, AResumeWhileRunningStartsNoSecondTimer)
{
    qint64 now = 0;
    int fired = 0;
    RKTimer timer(1000, false, [&] { ++fired; });
    // The test's own clock drives the remaining time, so the sums below are exact however slowly
    // the test runs.
    timer.setClock([&] { return now; });
    timer.start();
    now = 400;
    timer.pause();
    // 400 of the 1000 milliseconds have run, which leaves 600.
    EXPECT_EQ(timer.remaining(), 600);
    now = 5000; // paused for a while
    timer.resume();
    timer.resume(); // already running: nothing
    now = 5300;
    timer.pause();
    // Only the 300 since the resume at 5000 count: 600 - 300 = 300. The time spent paused is left
    // out, and the second resume did not start the 600 afresh.
    EXPECT_EQ(timer.remaining(), 300);
    timer.resume();
    // The test's clock stands still from here, so the firing itself comes from real time.
    ASSERT_TRUE(spinUntil([&] { return fired == 1; }));
    QElapsedTimer waited;
    waited.start();
    // Longer than the full 1000 milliseconds, so a second timer left over from the double resume
    // would have fired by then.
    spinUntil([&] { return fired > 1; }, 1500);
    EXPECT_EQ(fired, 1);
}

TEST(CameraTimer, ACountdownResumedWhileRunningStillEndsOnce)
{
    BFCountDownTimerView strip;
    strip.setMaxValue(1);
    int completions = 0;
    strip.startCountDownWithCompletion([&] { ++completions; });
    // The countdown is already running, so this must not add a second timer that would complete it
    // again.
    strip.timer()->resume();
    ASSERT_TRUE(spinUntil([&] { return completions == 1; }));
    EXPECT_EQ(strip.currentValue(), 0);
    spinUntil([&] { return completions > 1; }, 2500);
    EXPECT_EQ(completions, 1);
}

TEST(CameraSession, TheRecordingFormatIsTheLargestOfTheAllowedHeights)
{
    using F = platform::CaptureVideoFormat;
    const std::vector<F> formats{{1280, 720, 30}, {1920, 1088, 30}, {1920, 1080, 60}, {640, 480, 15}};
    // With no profile named, 1920x1088 wins over 1920x1080 although the latter offers 60 frames a
    // second: size decides.
    EXPECT_EQ(RKExtDeviceAVSession::configureHighFrameRateFormatForProfile(formats, QString(), 30, {}),
              (F{1920, 1088, 30}));
    // This profile's limit rules out both 1920-wide formats, and 1280x720 is the largest one left.
    EXPECT_EQ(RKExtDeviceAVSession::configureHighFrameRateFormatForProfile(
                  formats, QStringLiteral("H264_Main_3_1"), 30, {}),
              (F{1280, 720, 30}));
    // A limit of nothing keeps the format the camera has.
    EXPECT_EQ(RKExtDeviceAVSession::configureHighFrameRateFormatForProfile(formats, QStringLiteral("unknown"),
                                                                           30, F{800, 600, 20}),
              (F{800, 600, 20}));
    EXPECT_EQ(RKExtDeviceAVSession::maxResolutionForProfileLevel(QStringLiteral("H264_Baseline_3_0")),
              QSize(640, 480));
}

namespace {

// Records what the session tells its delegate. A finished path and its error are appended
// together, so equal indexes in the two lists belong to the same recording.
struct SessionEvents : RKExternalDeviceSessionDelegate {
    int started = 0, interrupted = 0, sizeChanges = 0;
    QStringList willStart, finished;
    QList<platform::Error> errors;
    void didStartStreaming() override { ++started; }
    void didChangeVideoFrameSize() override { ++sizeChanges; }
    void sessionDidInterrupt() override { ++interrupted; }
    void captureHandlerWillStartRecordingToPath(RKExternalDeviceSessionInterface *, const QString &p) override
    {
        willStart.append(p);
    }
    void captureHandlerDidFinishRecordingToPath(RKExternalDeviceSessionInterface *, const QString &p,
                                                const platform::Error &e) override
    {
        finished.append(p);
        errors.append(e);
    }
};

// The session started on the test camera (and microphone), once its first picture has come.
bool streaming(RKExtDeviceAVSession &session, SessionEvents &events, bool photos, bool sound)
{
    RKExtDeviceList *list = listWith({kCamera, kMicrophone});
    // The delegate has to be in place before the session starts, or the first size change, which
    // the wait below relies on, could be missed.
    session.setSessionDelegate(&events);
    session.setEnablePhotoCapture(photos);
    session.setVideoDevice(list->deviceWithId(kCamera.uniqueId, RKExtDeviceList::kCameraType));
    if (sound)
        session.setAudioDevice(list->deviceWithId(kMicrophone.uniqueId, RKExtDeviceList::kAudioType));
    session.startRunningCaptureSession();
    return spinUntil([&] { return events.sizeChanges == 1; });
}

} // namespace

TEST(CameraSession, RecordingWithoutAPictureIsAnsweredAtOnce)
{
    listWith({kCamera, kMicrophone});
    RKExtDeviceAVSession session;
    SessionEvents events;
    session.setSessionDelegate(&events);
    // Only a microphone is set (type 0 is audio), so the session runs without ever getting a
    // picture.
    session.setAudioDevice(RKExtDeviceList::externalDeviceList()->deviceWithId(kMicrophone.uniqueId, 0));
    session.startRunningCaptureSession();
    session.recordVideoToPath(QStringLiteral("/nonexistent/movie.mov"));
    // Checked without a wait: the start is announced before recordVideoToPath returns, even for a
    // recording that then fails.
    EXPECT_EQ(events.willStart.size(), 1);
    ASSERT_TRUE(spinUntil([&] { return events.finished.size() == 1; }));
    EXPECT_EQ(events.errors.front().code(), kRecordingDidNotStartError);
    EXPECT_FALSE(session.isRecording());
}

TEST(CameraSession, WithoutPhotosAPhotoIsAnsweredOnceWithNothing)
{
    RKExtDeviceAVSession session;
    SessionEvents events;
    ASSERT_TRUE(streaming(session, events, false, false));
    EXPECT_EQ(session.videoFrameDimension(), QSizeF(640, 480));
    int answers = 0;
    // Starts as a valid image, so finding it null later proves that the callback delivered an
    // empty one.
    QImage photo(1, 1, QImage::Format_RGB32);
    session.captureImage([&](const QImage &image) {
        ++answers;
        photo = image;
    });
    ASSERT_TRUE(spinUntil([&] { return answers == 1; }));
    EXPECT_TRUE(photo.isNull());
    spinUntil([&] { return answers > 1; }, 500);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(session.recordedDuration(), 0);
}

TEST(CameraSession, ACameraTakenAwayEndsTheRecordingWithWhatItHas)
{
    RKExtDeviceAVSession session;
    SessionEvents events;
    ASSERT_TRUE(streaming(session, events, true, true));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cut.mov"));
    session.recordVideoToPath(path);
    // Lets some material be recorded first, so that there is something to keep when the camera
    // goes.
    ASSERT_TRUE(spinUntil([&] { return session.recordedDuration() >= 1; }));
    // The microphone stays, which shows that losing the camera alone ends the recording.
    gDevices.set({kMicrophone});
    ASSERT_TRUE(spinUntil([&] { return events.finished.size() == 1; }));
    EXPECT_EQ(events.errors.front().code(), kDeviceDisconnectedError);
    EXPECT_GE(events.interrupted, 1);
    EXPECT_TRUE(QFileInfo::exists(path));
    // Puts the camera back, since the simulated devices outlive this test.
    gDevices.set({kCamera, kMicrophone});
}
