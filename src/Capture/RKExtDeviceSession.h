/*
 * Supplies the default half of a device session: setters store into protected fields, getters read
 * them back, and the configuration, photo and recording calls do nothing until a subclass
 * overrides them. A subclass that overrides a setter must fill the field itself or call this
 * version, or the getter goes on returning the old value.
 */
#pragma once

#include "Capture/RKExternalDeviceSessionInterface.h"

#include <QPointer>
#include <QWidget>

// What every device session shares: its settings, the recording flag and the streaming view.
class RKExtDeviceSession : public RKExternalDeviceSessionInterface {
public:
    RKExtDeviceSession() = default;
    ~RKExtDeviceSession() override = default;

    void startStreamingInView(QWidget *view) override;
    void terminateCaptureSession() override;
    void startRunningCaptureSession() override;
    void stopRunningCaptureSession() override;
    void beginConfiguration() override {}
    void endConfiguration() override {}
    void captureImage(std::function<void(const QImage &)>) override {}
    void recordVideoToPath(const QString &) override {}
    void stopRecording() override {}
    void terminateRecording() override {}
    RKExternalDeviceSessionDelegate *sessionDelegate() const override { return mSessionDelegate; }
    // Kept as a plain pointer without ownership: the delegate must outlive the session or be
    // replaced with null first.
    void setSessionDelegate(RKExternalDeviceSessionDelegate *delegate) override
    {
        mSessionDelegate = delegate;
    }
    std::optional<RKCaptureDevice> videoDevice() const override { return mVideoDevice; }
    void setVideoDevice(const std::optional<RKCaptureDevice> &device) override { mVideoDevice = device; }
    std::optional<RKCaptureDevice> audioDevice() const override { return mAudioDevice; }
    void setAudioDevice(const std::optional<RKCaptureDevice> &device) override { mAudioDevice = device; }
    double volumeLevel() const override { return mVolumeLevel; }
    void setVolumeLevel(double level) override { mVolumeLevel = level; }
    QSizeF videoFrameDimension() const override { return mVideoFrameSize; }
    bool isRecording() const override { return mIsRecording; }
    int recordedDuration() const override { return 0; }
    bool enablePhotoCapture() const override { return mEnablePhotoCapture; }
    void setEnablePhotoCapture(bool enable) override { mEnablePhotoCapture = enable; }

protected:
    // Null before streaming starts, after termination, and also once the widget is destroyed,
    // because QPointer clears itself; test it on each use.
    QWidget *streamingView() const { return mStreamingView; }

    RKExternalDeviceSessionDelegate *mSessionDelegate = nullptr;
    std::optional<RKCaptureDevice> mVideoDevice;
    std::optional<RKCaptureDevice> mAudioDevice;
    double mVolumeLevel = 0.5;
    // A default QSizeF is -1 x -1, not 0 x 0, so isValid() tells whether a size has been set.
    QSizeF mVideoFrameSize;
    // This class only ever clears the flag; a subclass that records has to set it, or
    // stopRunningCaptureSession will not call stopRecording.
    bool mIsRecording = false;
    bool mEnablePhotoCapture = false;
    bool isTerminatedRecording = false;
    platform::Error terminationError;
    QPointer<QWidget> mStreamingView;
};
