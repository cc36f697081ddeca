#pragma once

#include "Platform/Audio/AudioStream.h"
#include "Platform/Audio/AudioUnit.h"

#include <memory>
#include <vector>

namespace platform::audio {

// The end of a chain that plays on a device: started, it opens a playback stream on the current device (the
// default output at the time of the start unless one was set) in its input format and renders into it.
class DeviceOutputUnit : public AudioUnit {
public:
    explicit DeviceOutputUnit(const ComponentDescription &description);
    ~DeviceOutputUnit() override;

    bool isOutputUnit() const override { return true; }
    Status start() override;
    Status stop() override;
    bool isRunning() const override;
    Status setCurrentDevice(quint32 deviceId) override;
    quint32 currentDevice() const override { return mDevice; }
    Status uninitialize() override;

    // Frames per block asked of the device.
    void setBufferFrames(quint32 frames)
    {
        mBufferFrames = std::clamp<quint32>(frames, 64, kMaxFramesPerSlice);
    }
    quint32 bufferFrames() const { return mBufferFrames; }
    // The playback stream while running (for its latency and rate).
    const AudioStream *stream() const { return mStream.get(); }

protected:
    Status process(quint32 *flags, const AudioTimeStamp &timeStamp, quint32 frames,
                   AudioBufferList &data) override;

private:
    static void fill(void *context, float *interleaved, quint32 frames, quint64 position,
                     const AudioTimeStamp &time);

    quint32 mDevice = 0;
    quint32 mBufferFrames = 512;
    std::unique_ptr<AudioStream> mStream;
    std::vector<float> mScratch;
};

// The end of a chain that its owner pulls itself (offline rendering); start and stop only mark it running.
class GenericOutputUnit : public AudioUnit {
public:
    explicit GenericOutputUnit(const ComponentDescription &description) : AudioUnit(description) {}

    bool isOutputUnit() const override { return true; }
    Status start() override;
    Status stop() override;
    bool isRunning() const override { return mRunning; }

protected:
    Status process(quint32 *flags, const AudioTimeStamp &timeStamp, quint32 frames,
                   AudioBufferList &data) override;

private:
    bool mRunning = false;
};

} // namespace platform::audio
