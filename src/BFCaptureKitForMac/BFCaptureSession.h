#pragma once

#include "BFCaptureKitForMac/BFCaptureDeviceProtocol.h"
#include "BFCaptureKitForMac/BFCaptureKit.h"
#include "Platform/Media/Capture/CapturePipeline.h"

#include <QSize>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class BFCaptureOutput;
class BFCaptureOutputProtocol;
class BFMovieFileOutput;
class BFStillImageOutput;

inline const QString kBFCaptureSessionPresetPhoto = QStringLiteral("AVCaptureSessionPresetPhoto");
inline const QString kBFCaptureSessionPresetHigh = QStringLiteral("AVCaptureSessionPresetHigh");

// The kit's capture session: one live capture of a picture device and a sound device, wired to the
// outputs set. The devices and outputs are the client's; the session holds them weakly. Called on the
// main thread; a run-time failure of the capture is posted as "CaptureSessionRuntimeErrorNotification"
// from this session, on the main thread.
class BFCaptureSession {
public:
    BFCaptureSession();
    ~BFCaptureSession();
    BFCaptureSession(const BFCaptureSession &) = delete;
    BFCaptureSession &operator=(const BFCaptureSession &) = delete;

    QString presetName() const;
    void setPresetName(const QString &name) { mPresetName = name; }
    QString preset() const { return mPreset; }
    bool canSetPreset(const QString &preset) const;
    void setPreset(const QString &preset);

    void setVideoCaptureDevice(std::weak_ptr<BFCaptureDeviceProtocol> device)
    {
        mVideoCaptureDevice = device;
    }
    void setAudioCaptureDevice(std::weak_ptr<BFCaptureDeviceProtocol> device)
    {
        mAudioCaptureDevice = device;
    }
    void setStillImageOutput(std::weak_ptr<BFStillImageOutput> output) { mStillImageOutput = output; }
    void setMovieFileOutput(std::weak_ptr<BFMovieFileOutput> output) { mMovieFileOutput = output; }
    void setCustomCaptureOutput(std::weak_ptr<BFCaptureOutput> output) { mCustomCaptureOutput = output; }

    // First wiring of preset, inputs and outputs.
    void configure();
    void beginConfiguration();
    // Rebuilds the inputs from the current device holders; a running capture restarts with them.
    void commitConfiguration();
    void cleanup();

    bool isRunning() const;
    void startRunning();
    void stopRunning();

    // The inputs and outputs the capture now has.
    std::vector<std::shared_ptr<BFCaptureInput>> inputs() const;
    size_t outputCount() const;
    platform::CapturePipeline::State pipelineState() const { return mPipeline.state(); }
    bool capturesVideo() const { return mPipeline.hasVideo(); }
    bool capturesAudio() const { return mPipeline.hasAudio(); }
    QSize videoSize() const { return mPipeline.videoSize(); }
    // Makes the capture fail as an unplugged camera does.
    void postRuntimeError(const QString &text) { mPipeline.postError(text); }
    void bf_wasInterrupted();

private:
    bool bf_canAddInput(const std::shared_ptr<BFCaptureInput> &input) const;
    void bf_addInput(const std::shared_ptr<BFCaptureInput> &input);
    void bf_addOutput(const std::shared_ptr<BFCaptureOutputProtocol> &output);
    void bf_removeAllInputs();
    void bf_removeAllOutputs();
    void addInputsInOrder();
    void applyInputs();
    void bf_runTimeError(const QString &text);
    std::vector<std::shared_ptr<BFCaptureOutputProtocol>> liveOutputs() const;
    // Hands a sample to every output, on the capture's thread.
    void deliver(const BFSampleBuffer &sample);

    std::weak_ptr<BFCaptureDeviceProtocol> mVideoCaptureDevice;
    std::weak_ptr<BFCaptureDeviceProtocol> mAudioCaptureDevice;
    std::weak_ptr<BFStillImageOutput> mStillImageOutput;
    std::weak_ptr<BFMovieFileOutput> mMovieFileOutput;
    std::weak_ptr<BFCaptureOutput> mCustomCaptureOutput;
    QString mPresetName;
    QString mPreset = kBFCaptureSessionPresetHigh;
    int mConfigurationDepth = 0;
    bool mRunning = false;

    std::vector<std::shared_ptr<BFCaptureInput>> mInputs;
    // Read on the capture's threads.
    mutable std::mutex mOutputsLock;
    std::vector<std::weak_ptr<BFCaptureOutputProtocol>> mOutputs;
    std::weak_ptr<BFCaptureOutput> mDataOutput;
    platform::CapturePipeline mPipeline;
};
