#pragma once

#include "BFCaptureKitForMac/BFCaptureOutput.h"
#include "Capture/RKExtDeviceSession.h"
#include "Platform/Media/Capture/CapturePipeline.h"

#include <memory>
#include <vector>

class BFCaptureDevice;
class BFCaptureSession;
class BFMovieFileOutput;
class BFStillImageOutput;

// The camera window's session on a camera and a microphone, through the capture kit: the live picture
// in the streaming view, photos from the still output, movies from the file output (stopped by itself
// below 64 MiB free on the library's volume). A microphone is never played through.
class RKExtDeviceAVSession : public RKExtDeviceSession, private BFCaptureOutputDelegate {
public:
    RKExtDeviceAVSession();
    ~RKExtDeviceAVSession() override;

    void startRunningCaptureSession() override;
    void stopRunningCaptureSession() override;
    void beginConfiguration() override;
    void endConfiguration() override;
    void setVideoDevice(const std::optional<RKCaptureDevice> &device) override;
    void setAudioDevice(const std::optional<RKCaptureDevice> &device) override;
    void setVolumeLevel(double level) override;
    void captureImage(std::function<void(const QImage &)> handler) override;
    void recordVideoToPath(const QString &path) override;
    void stopRecording() override;
    void terminateRecording() override;
    int recordedDuration() const override;
    QSizeF videoFrameDimension() const override { return mVideoFrameSize; }

    // The largest picture a profile level allows; an empty profile allows 1920 x 1088.
    static QSize maxResolutionForProfileLevel(const QString &profileLevel);
    // The recording format among the formats: heights 480, 720 or 1088 only, within the limit, at least
    // the frame rate; the current format when none qualifies.
    static platform::CaptureVideoFormat
    configureHighFrameRateFormatForProfile(const std::vector<platform::CaptureVideoFormat> &formats,
                                           const QString &profileLevel, int minFPS,
                                           const platform::CaptureVideoFormat &current);

    // The running capture (for tests).
    BFCaptureSession *captureSession() const { return mCaptureSession.get(); }

private:
    void captureOutputDidGenerateDataDescription(BFCaptureOutput *output) override;
    void setVideoFrameSize();
    void captureSessionRunTimeError(const QString &text);
    void movieOutputDidFinish(const QString &path, const platform::Error &error);

    std::unique_ptr<BFCaptureSession> mCaptureSession;
    std::shared_ptr<BFCaptureDevice> mVideoInput;
    std::shared_ptr<BFCaptureDevice> mAudioInput;
    std::shared_ptr<BFCaptureOutput> mDataOutput;
    std::shared_ptr<BFStillImageOutput> mStillImageOutput;
    std::shared_ptr<BFMovieFileOutput> mMovieFileOutput;
    int mConfigurationDepth = 0;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
