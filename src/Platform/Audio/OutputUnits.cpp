/*
 * Ends a chain either on a sound device or in its owner's hands. DeviceOutputUnit::start() needs
 * an initialized unit; it finds the device and opens a playback stream whose callback, fill(), has
 * render() produce one buffer per channel and interleaves them for the stream. The stream works
 * with a raw pointer to the unit and its scratch memory, so it has to end before they do.
 * GenericOutputUnit keeps just a running flag, and process() in both classes forwards to
 * pullInput().
 */
#include "Platform/Audio/OutputUnits.h"

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/AudioLogging.h"

namespace platform::audio {

DeviceOutputUnit::DeviceOutputUnit(const ComponentDescription &description) : AudioUnit(description)
{
}

DeviceOutputUnit::~DeviceOutputUnit()
{
    // Members are destroyed in reverse order, so mScratch would go before mStream while fill()
    // could still be writing to it. Stopping first prevents that.
    stop();
}

Status DeviceOutputUnit::setCurrentDevice(quint32 deviceId)
{
    if (isRunning())
        return kErrorCannotDoNow;
    if (deviceId != kNoDevice) {
        // The output side of the unit is the device's own format.
        const std::shared_ptr<SoundServer> server = SoundServer::shared();
        const std::optional<SystemDevice> device = server ? systemDevice(*server, deviceId) : std::nullopt;
        if (!device || !device->output)
            return kErrorDeviceNotFound;
        mOutputFormat = canonicalFormat(device->output->sampleRate, quint32(device->output->channels));
    }
    // Reached only with a device that was found and has an output, or with kNoDevice, which leaves
    // the output format alone and lets start() choose the default.
    mDevice = deviceId;
    return kNoError;
}

Status DeviceOutputUnit::uninitialize()
{
    stop();
    return AudioUnit::uninitialize();
}

Status DeviceOutputUnit::start()
{
    if (isRunning())
        return kNoError;
    if (!isInitialized())
        return kErrorUninitialized;
    std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server)
        return kErrorServerUnavailable;
    const quint32 device = mDevice != kNoDevice ? mDevice : defaultDeviceId(*server, Direction::Output);
    const std::optional<SystemDevice> target = systemDevice(*server, device);
    if (!target || !target->output)
        return kErrorDeviceNotFound;
    const quint32 channels = mInputFormat.channelsPerFrame;
    // One run of mBufferFrames samples per channel: 2 channels of 512 frames take 1024 floats, and
    // channel 1 begins at 512. It is sized before the stream exists because fill() uses it.
    mScratch.assign(size_t(channels) * mBufferFrames, 0.0f);
    AudioStream::Settings settings;
    settings.kind = AudioStream::Kind::Playback;
    settings.deviceName = target->output->name;
    settings.channels = channels;
    settings.sampleRate = quint32(mInputFormat.sampleRate);
    settings.bufferFrames = mBufferFrames;
    Status status = kNoError;
    mStream = AudioStream::create(server, settings, fill, this, &status);
    if (!mStream)
        return status;
    status = mStream->start();
    // A stream that did not start is dropped, so a later start() begins with a new one.
    if (status != kNoError)
        mStream.reset();
    return status;
}

Status DeviceOutputUnit::stop()
{
    // Stopping without a stream succeeds, so the destructor and uninitialize() can call this at
    // any time.
    if (!mStream)
        return kNoError;
    const Status status = mStream->stop();
    mStream.reset();
    return status;
}

bool DeviceOutputUnit::isRunning() const
{
    return mStream && mStream->isRunning();
}

Status DeviceOutputUnit::process(quint32 *flags, const AudioTimeStamp &timeStamp, quint32 frames,
                                 AudioBufferList &data)
{
    return pullInput(flags, timeStamp, frames, data);
}

void DeviceOutputUnit::fill(void *context, float *interleaved, quint32 frames, quint64,
                            const AudioTimeStamp &timeStamp)
{
    auto *self = static_cast<DeviceOutputUnit *>(context);
    const quint32 channels = self->mInputFormat.channelsPerFrame;
    AudioBufferList data;
    data.numberBuffers = channels;
    for (quint32 c = 0; c < channels; ++c)
        data.buffers[c] = {1, quint32(frames * sizeof(float)),
                           self->mScratch.data() + size_t(c) * self->mBufferFrames};
    quint32 flags = 0;
    if (self->render(&flags, timeStamp, 0, frames, data) != kNoError) {
        // The block must be filled even when the chain fails, so it plays as silence.
        std::fill(interleaved, interleaved + size_t(frames) * channels, 0.0f);
        return;
    }
    for (quint32 c = 0; c < channels; ++c) {
        // Taken from the list rather than from mScratch, so a source that pointed the list at its
        // own memory is still heard.
        const auto *samples = static_cast<const float *>(data.buffers[c].data);
        // With 2 channels, frame 3 of channel 1 lands at index 3 * 2 + 1 = 7.
        for (quint32 i = 0; i < frames; ++i)
            interleaved[size_t(i) * channels + c] = samples[i];
    }
}

Status GenericOutputUnit::start()
{
    // Only a flag: render() does not check it.
    mRunning = true;
    return kNoError;
}

Status GenericOutputUnit::stop()
{
    mRunning = false;
    return kNoError;
}

Status GenericOutputUnit::process(quint32 *flags, const AudioTimeStamp &timeStamp, quint32 frames,
                                  AudioBufferList &data)
{
    return pullInput(flags, timeStamp, frames, data);
}

} // namespace platform::audio
