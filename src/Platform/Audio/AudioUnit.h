#pragma once

#include "Platform/Audio/AudioTypes.h"

#include <array>
#include <atomic>

namespace platform::audio {

// One processing unit of an audio chain. A unit renders on demand: the unit at the chain's end is pulled by
// its device (or by the caller) and pulls its input from the unit connected to it or from its render
// callback. Formats, connections and callbacks are set on the main thread while the chain is stopped;
// render, parameter reads and notifications run on the audio thread and allocate nothing.
class AudioUnit {
public:
    static constexpr quint32 kMaxFramesPerSlice = 4096;
    static constexpr quint32 kMaxParameters = 8;
    static constexpr quint32 kMaxRenderNotifications = 4;

    explicit AudioUnit(const ComponentDescription &description);
    virtual ~AudioUnit();
    AudioUnit(const AudioUnit &) = delete;
    AudioUnit &operator=(const AudioUnit &) = delete;

    const ComponentDescription &description() const { return mDescription; }

    virtual Status initialize();
    virtual Status uninitialize();
    bool isInitialized() const { return mInitialized; }

    // Element 0 of the input or output scope.
    Status setStreamFormat(Scope scope, quint32 element, const StreamFormat &format);
    Status getStreamFormat(Scope scope, quint32 element, StreamFormat &format) const;

    // Parameters live in the global scope, element 0; their ids are the unit's own.
    Status setParameter(quint32 id, quint32 scope, quint32 element, float value, quint32 bufferOffset);
    Status getParameter(quint32 id, quint32 scope, quint32 element, float &value) const;
    // Immediate events take effect at once; a ramped event goes straight to its end value.
    Status scheduleParameters(const ParameterEvent *events, quint32 count);
    virtual Status reset(quint32 scope, quint32 element);

    // The callback that feeds input element 0 when no unit is connected to it.
    Status setRenderCallback(RenderCallback callback, void *context);
    // Called before (kRenderPreRender) and after (kRenderPostRender) every render of this unit.
    Status addRenderNotify(RenderCallback callback, void *context);
    Status removeRenderNotify(RenderCallback callback, void *context);
    // Feeds input element 0 from output 0 of another unit; null clears the connection.
    Status setInputConnection(quint32 inputElement, AudioUnit *source, quint32 sourceOutput);
    AudioUnit *inputConnection() const { return mSource.load(std::memory_order_acquire); }

    // Renders frames into the caller's buffers (one per channel of the output format).
    Status render(quint32 *flags, const AudioTimeStamp &timeStamp, quint32 outputBus, quint32 frames,
                  AudioBufferList &data);

    // Units that drive a device (or are pulled by their owner) start and stop the chain.
    virtual bool isOutputUnit() const { return false; }
    virtual Status start() { return kErrorInvalidProperty; }
    virtual Status stop() { return kErrorInvalidProperty; }
    virtual bool isRunning() const { return false; }
    virtual Status setCurrentDevice(quint32 deviceId);
    virtual quint32 currentDevice() const { return 0; }

protected:
    virtual Status process(quint32 *flags, const AudioTimeStamp &timeStamp, quint32 frames,
                           AudioBufferList &data) = 0;
    // Fills data from what feeds input element 0.
    Status pullInput(quint32 *flags, const AudioTimeStamp &timeStamp, quint32 frames, AudioBufferList &data);
    // Called on the main thread after a format was set, to size what rendering needs.
    virtual void formatChanged() {}
    float parameterValue(quint32 id) const { return mParameters[id].load(std::memory_order_relaxed); }
    void setDefaultParameter(quint32 id, float value)
    {
        mParameters[id].store(value, std::memory_order_relaxed);
    }

    StreamFormat mInputFormat;
    StreamFormat mOutputFormat;
    quint32 mParameterCount = 0;

private:
    struct Notification {
        std::atomic<RenderCallback> callback{nullptr};
        std::atomic<void *> context{nullptr};
    };
    void notify(quint32 flags, const AudioTimeStamp &timeStamp, quint32 bus, quint32 frames,
                AudioBufferList &data);

    ComponentDescription mDescription;
    bool mInitialized = false;
    std::array<std::atomic<float>, kMaxParameters> mParameters{};
    std::atomic<RenderCallback> mRenderCallback{nullptr};
    std::atomic<void *> mRenderContext{nullptr};
    std::atomic<AudioUnit *> mSource{nullptr};
    std::array<Notification, kMaxRenderNotifications> mNotifications;
};

// Zeroes every buffer of a list for its byte size.
void fillSilence(AudioBufferList &data);

} // namespace platform::audio
