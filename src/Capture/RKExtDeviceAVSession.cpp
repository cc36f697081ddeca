/*
 * Runs a camera's live picture, still photos and movie recording on a BFCaptureSession.
 * startRunningCaptureSession builds the session from the devices now set and
 * stopRunningCaptureSession takes it down; a device change does both, unless a configuration is
 * open or a recording is under way. A recording goes from recordVideoToPath through the movie
 * output's callbacks to movieOutputDidFinish, which reports to the delegate. terminationError and
 * isTerminatedRecording carry a failure or a forced end into that report. Work that may run later
 * holds mAlive weakly, so it does nothing once this object is gone.
 */
#include "Capture/RKExtDeviceAVSession.h"

#include "BFCaptureKitForMac/BFCaptureDevice.h"
#include "BFCaptureKitForMac/BFCaptureSession.h"
#include "BFCaptureKitForMac/BFMovieFileOutput.h"
#include "BFCaptureKitForMac/BFStillImageOutput.h"
#include "Capture/CaptureLogging.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QTimer>

#include <memory>

namespace {
constexpr int kStillTimeoutMs = 2000;

QString formatText(const platform::CaptureVideoFormat &format)
{
    return QStringLiteral("%1 x %2 at up to %3 frames a second")
        .arg(format.width)
        .arg(format.height)
        .arg(format.maxFrameRate);
}
} // namespace

RKExtDeviceAVSession::RKExtDeviceAVSession()
{
    // A camera taken away is the capture's failure: the recording ends with what it has.
    platform::NotificationCenter::defaultCenter().addObserver(
        kWebCamDisconnectionNotification, RKExtDeviceList::externalDeviceList(),
        [this](const platform::Notification &notification) {
            // The notification concerns any camera, so it counts only while a session exists and
            // the id is that of the device in use.
            if (mCaptureSession && mVideoDevice &&
                notification.userInfo.value(kWebCamDeviceId).toString() == mVideoDevice->uniqueId)
                captureSessionRunTimeError(QStringLiteral("The camera was disconnected."));
        },
        this);
}

RKExtDeviceAVSession::~RKExtDeviceAVSession()
{
    *mAlive = false;
    // The observers hold a plain pointer to this object, so they go before anything is taken down.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (streamingView())
        terminateCaptureSession();
    else
        stopRunningCaptureSession();
}

QSize RKExtDeviceAVSession::maxResolutionForProfileLevel(const QString &profileLevel)
{
    static const QStringList vga = {QStringLiteral("H264_Baseline_3_0"), QStringLiteral("H264_Main_3_0")};
    static const QStringList hd = {QStringLiteral("H264_Baseline_3_1"), QStringLiteral("H264_Main_3_1"),
                                   QStringLiteral("H264_Main_3_2")};
    static const QStringList fullHd = {QStringLiteral("H264_Baseline_4_1"), QStringLiteral("H264_Main_4_1"),
                                       QStringLiteral("H264_High_4_0"), QStringLiteral("H264_High_4_1")};
    if (vga.contains(profileLevel))
        return {640, 480};
    if (hd.contains(profileLevel))
        return {1280, 720};
    if (fullHd.contains(profileLevel))
        return {1920, 1088};
    // An unknown level allows no size at all, which makes configureHighFrameRateFormatForProfile
    // keep the current format.
    return {0, 0};
}

// Picks the largest format of the accepted heights that fits the profile's limit and reaches
// minFPS, or the current one when none does. With at least 30 frames asked for, a list of 640 x
// 480 at 30, 1280 x 720 at 60 and 1920 x 1088 at 15 gives 1280 x 720, as the last is too slow.
platform::CaptureVideoFormat RKExtDeviceAVSession::configureHighFrameRateFormatForProfile(
    const std::vector<platform::CaptureVideoFormat> &formats, const QString &profileLevel, int minFPS,
    const platform::CaptureVideoFormat &current)
{
    const QSize limit =
        profileLevel.isEmpty() ? QSize(1920, 1088) : maxResolutionForProfileLevel(profileLevel);
    const platform::CaptureVideoFormat *chosen = nullptr;
    int chosenWidth = 0, chosenHeight = 0;
    for (const auto &format : formats) {
        if (format.height != 480 && format.height != 720 && format.height != 1088)
            continue;
        // A format as high as the chosen one replaces it, so among equal sizes the last in the
        // list wins.
        if ((format.height >= chosenHeight || format.width >= chosenWidth) && format.width <= limit.width() &&
            format.height <= limit.height() && format.maxFrameRate >= minFPS) {
            chosen = &format;
            chosenWidth = format.width;
            chosenHeight = format.height;
        }
    }
    // The format is copied out because chosen points into the caller's list.
    const platform::CaptureVideoFormat active = chosen ? *chosen : current;
    qCInfo(lcCapture).noquote() << QStringLiteral("self.activeFormat: %1").arg(formatText(active));
    return active;
}

void RKExtDeviceAVSession::startRunningCaptureSession()
{
    RKExtDeviceSession::startRunningCaptureSession();
    mCaptureSession = std::make_unique<BFCaptureSession>();
    mCaptureSession->setPreset(kBFCaptureSessionPresetHigh);
    // This observer is tied to the session just made, so stopRunningCaptureSession has to remove
    // it before that session goes.
    platform::NotificationCenter::defaultCenter().addObserver(
        kBFCaptureSessionRuntimeErrorNotification, mCaptureSession.get(),
        [this](const platform::Notification &notification) {
            captureSessionRunTimeError(notification.userInfo.value(kBFCaptureSessionErrorKey).toString());
        },
        this);
    mDataOutput = std::make_shared<BFCaptureOutput>();
    mDataOutput->setDelegate(this);
    // A streaming view that is not a preview gives null here, and the session then runs without
    // showing its picture.
    mDataOutput->setPreviewOutput(dynamic_cast<BFCapturePreviewProtocol *>(streamingView()));
    mCaptureSession->setCustomCaptureOutput(mDataOutput);
    // Whatever an earlier run left is dropped, the movie output included, so the session holds
    // only what the present devices call for.
    mVideoInput.reset();
    mAudioInput.reset();
    mStillImageOutput.reset();
    mMovieFileOutput.reset();
    if (mVideoDevice) {
        mVideoInput = std::make_shared<BFCaptureDevice>(kBFMediaTypeVideo);
        mVideoInput->setDevice(mVideoDevice->uniqueId);
        if (auto input = mVideoInput->input()) {
            // The recording format: no profile level names a limit here, so 1920 x 1088 at 30 a second.
            input->activeFormat = configureHighFrameRateFormatForProfile(
                platform::captureVideoFormats(mVideoDevice->uniqueId), QString(), 30, input->activeFormat);
            mCaptureSession->setVideoCaptureDevice(mVideoInput);
            // Without this output captureImage has nothing to ask and answers with a null image
            // when its time is up.
            if (mEnablePhotoCapture) {
                mStillImageOutput = std::make_shared<BFStillImageOutput>();
                mCaptureSession->setStillImageOutput(mStillImageOutput);
            }
            mMovieFileOutput = std::make_shared<BFMovieFileOutput>();
            mMovieFileOutput->setMinFreeDiskSpace(kMinimumSpaceForRecording);
            mMovieFileOutput->setVolume(float(mVolumeLevel));
            mCaptureSession->setMovieFileOutput(mMovieFileOutput);
        } else {
            // A camera that yields no input leaves the session without a movie output;
            // recordVideoToPath then reports that the recording did not start.
            mVideoInput.reset();
        }
    }
    if (mAudioDevice) {
        mAudioInput = std::make_shared<BFCaptureDevice>(kBFMediaTypeAudio);
        mAudioInput->setDevice(mAudioDevice->uniqueId);
        mCaptureSession->setAudioCaptureDevice(mAudioInput);
    }
    // Inputs and outputs are all handed over by now; the session is configured once with the full
    // set and then started.
    mCaptureSession->configure();
    mCaptureSession->startRunning();
    if (mMovieFileOutput) {
        // The movie output is kept after the session stops, so its callbacks can come late and
        // have to check that this object still exists.
        std::weak_ptr<bool> alive = mAlive;
        mMovieFileOutput->didStartRecording = [this, alive](const QString &path) {
            if (!alive.expired() && mSessionDelegate)
                mSessionDelegate->captureHandlerDidStartRecordingToPath(this, path);
        };
        mMovieFileOutput->didFinishRecording = [this, alive](const QString &path,
                                                             const platform::Error &error) {
            if (!alive.expired())
                movieOutputDidFinish(path, error);
        };
    }
    if (mSessionDelegate)
        mSessionDelegate->didStartStreaming();
}

void RKExtDeviceAVSession::stopRunningCaptureSession()
{
    RKExtDeviceSession::stopRunningCaptureSession();
    // A repeated stop ends here, so the destructor can follow an earlier one.
    if (!mCaptureSession)
        return;
    // Only the runtime error observer is removed. The one for disconnected cameras belongs to the
    // object's whole life and has to survive a restart.
    platform::NotificationCenter::defaultCenter().removeObserver(this,
                                                                 kBFCaptureSessionRuntimeErrorNotification);
    mCaptureSession->stopRunning();
    mCaptureSession->cleanup();
    // The data output lets go of the view before it is dropped, so it sends no more pictures to a
    // view that may be about to close.
    if (mDataOutput)
        mDataOutput->setPreviewOutput(nullptr);
    mCaptureSession.reset();
    mDataOutput.reset();
    mStillImageOutput.reset();
    // The file output lives on until its recording has reported its end.
    mVideoInput.reset();
    mAudioInput.reset();
}

void RKExtDeviceAVSession::beginConfiguration()
{
    // Configurations may be nested; only the outermost end rebuilds the session. Begin, set
    // camera, set microphone, end costs one restart where the two setters alone would cost two.
    ++mConfigurationDepth;
}

void RKExtDeviceAVSession::endConfiguration()
{
    // The depth is tested before it is lowered, so an end without a begin cannot push it below
    // zero.
    if (mConfigurationDepth > 0 && --mConfigurationDepth == 0 && mCaptureSession && !mIsRecording) {
        // The capture is built again with the devices now set.
        stopRunningCaptureSession();
        startRunningCaptureSession();
        // startRunningCaptureSession has already told the delegate, so returning here avoids
        // telling it twice.
        return;
    }
    if (mSessionDelegate)
        mSessionDelegate->didStartStreaming();
}

void RKExtDeviceAVSession::setVideoDevice(const std::optional<RKCaptureDevice> &device)
{
    RKExtDeviceSession::setVideoDevice(device);
    // During a recording the session is left alone, as a restart would cut the movie off; the new
    // device is used when the session is next built.
    if (mCaptureSession && mConfigurationDepth == 0 && !mIsRecording) {
        stopRunningCaptureSession();
        startRunningCaptureSession();
    }
}

void RKExtDeviceAVSession::setAudioDevice(const std::optional<RKCaptureDevice> &device)
{
    RKExtDeviceSession::setAudioDevice(device);
    // The microphone follows the same rule as the camera: rebuild at once, unless endConfiguration
    // will do it or a recording would suffer.
    if (mCaptureSession && mConfigurationDepth == 0 && !mIsRecording) {
        stopRunningCaptureSession();
        startRunningCaptureSession();
    }
}

void RKExtDeviceAVSession::setVolumeLevel(double level)
{
    // Nothing is played through: the level scales the recorded sound.
    RKExtDeviceSession::setVolumeLevel(level);
    // This reaches an output that already exists; a later one gets mVolumeLevel when
    // startRunningCaptureSession makes it.
    if (mMovieFileOutput)
        mMovieFileOutput->setVolume(float(level));
}

// Calls the handler once, with the photo or with a null image after an error, undecodable data or
// the timeout. The answer holds no pointer to this object, so it can still arrive after the
// session has gone.
void RKExtDeviceAVSession::captureImage(std::function<void(const QImage &)> handler)
{
    // The photo or the timeout, whichever comes first, answers; the other is dropped.
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, handler](const QImage &image) {
        if (*answered)
            return;
        *answered = true;
        handler(image);
    };
    QTimer::singleShot(kStillTimeoutMs, [answer] { answer(QImage()); });
    // The timer is already running, so the handler still gets its null image, only later.
    if (!mStillImageOutput)
        return;
    mStillImageOutput->captureWithCompletionHandler(
        [answer](const QByteArray &jpeg, const QVariantMap &, const platform::Error &error) {
            // Bringing the photo to the main thread keeps the flag on one thread with the timer,
            // provided captureImage is called there as well.
            platform::onMainThread([answer, jpeg, error] {
                if (error) {
                    qCWarning(lcCapture).noquote()
                        << QStringLiteral("Error = %1").arg(error.localizedDescription());
                    answer(QImage());
                    return;
                }
                answer(QImage::fromData(jpeg, "JPEG"));
            });
        });
}

void RKExtDeviceAVSession::recordVideoToPath(const QString &path)
{
    // What ended an earlier recording must not show up in this one's report.
    isTerminatedRecording = false;
    terminationError = {};
    // Set before the delegate hears of the start, so a device changed in its callback does not
    // rebuild the session underneath the recording.
    mIsRecording = true;
    if (mSessionDelegate)
        mSessionDelegate->captureHandlerWillStartRecordingToPath(this, path);
    if (!mMovieFileOutput || !mCaptureSession || !mCaptureSession->capturesVideo()) {
        // Without a picture nothing can be recorded: said at once, so the window does not wait for ever.
        mIsRecording = false;
        const platform::Error error =
            platform::Error::withDescription(kCaptureFrameworkErrorDomain, kRecordingDidNotStartError,
                                             QStringLiteral("The recording did not start."));
        std::weak_ptr<bool> alive = mAlive;
        platform::onMainThread([this, alive, path, error] {
            if (!alive.expired() && mSessionDelegate)
                mSessionDelegate->captureHandlerDidFinishRecordingToPath(this, path, error);
        });
        return;
    }
    mMovieFileOutput->startRecordingAtURL(path);
}

void RKExtDeviceAVSession::stopRecording()
{
    RKExtDeviceSession::stopRecording();
    // No completion handler is needed: the end is reported through didFinishRecording, which leads
    // to movieOutputDidFinish.
    if (mMovieFileOutput && mMovieFileOutput->isRecording())
        mMovieFileOutput->stopRecordingWithCompletionHandler(nullptr);
}

void RKExtDeviceAVSession::terminateRecording()
{
    // Set before stopping, because movieOutputDidFinish reads it to decide whether to tell the
    // delegate of an interruption.
    isTerminatedRecording = true;
    stopRecording();
}

int RKExtDeviceAVSession::recordedDuration() const
{
    if (!mMovieFileOutput)
        return 0;
    const double seconds = mMovieFileOutput->recordedDuration();
    // Rounds to the nearest second, so 2.4 gives 2 and 2.5 gives 3; a negative duration counts as
    // 0.
    return seconds < 0 ? 0 : int(std::lround(seconds));
}

void RKExtDeviceAVSession::movieOutputDidFinish(const QString &path, const platform::Error &error)
{
    mIsRecording = false;
    // A failure noted earlier explains the end better than the output's own error, which may be
    // empty after an orderly stop.
    const platform::Error reported = terminationError ? terminationError : error;
    if (mSessionDelegate)
        mSessionDelegate->captureHandlerDidFinishRecordingToPath(this, path, reported);
    terminationError = {};
    // The interruption follows the finish report, so the delegate has the path and the error
    // before it hears that the session ended.
    if (isTerminatedRecording && mSessionDelegate)
        mSessionDelegate->sessionDidInterrupt();
}

void RKExtDeviceAVSession::captureOutputDidGenerateDataDescription(BFCaptureOutput *)
{
    std::weak_ptr<bool> alive = mAlive;
    // The size is read when the main thread gets to it, not now, so it is the latest one and the
    // delegate is called on that thread.
    platform::onMainThread([this, alive] {
        if (!alive.expired())
            setVideoFrameSize();
    });
}

void RKExtDeviceAVSession::setVideoFrameSize()
{
    if (!mCaptureSession || !mDataOutput)
        return;
    const QSizeF size = mDataOutput->videoFormatDescription();
    // Empty and unchanged sizes are ignored, so the delegate hears only of real changes, though
    // descriptions may come repeatedly.
    if (size.isEmpty() || size == mVideoFrameSize)
        return;
    mVideoFrameSize = size;
    if (mSessionDelegate)
        mSessionDelegate->didChangeVideoFrameSize();
}

void RKExtDeviceAVSession::captureSessionRunTimeError(const QString &text)
{
    qCWarning(lcCapture) << "The camera's capture failed:" << text;
    // Stored before the recording is stopped, so that movieOutputDidFinish finds it. With no
    // recording running it stays until recordVideoToPath clears it.
    terminationError =
        platform::Error::withDescription(kCaptureFrameworkErrorDomain, kDeviceDisconnectedError, text);
    // The capture is gone: a recording ends with what it has, and its report carries the failure.
    if (mMovieFileOutput && mMovieFileOutput->isRecording())
        mMovieFileOutput->stopRecordingWithCompletionHandler(nullptr);
    if (mSessionDelegate)
        mSessionDelegate->sessionDidInterrupt();
}
