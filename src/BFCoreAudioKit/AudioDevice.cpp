#include "BFCoreAudioKit/AudioDevice.h"

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/AudioUnit.h"

#include <cstring>

#include <map>
#include <mutex>

using namespace platform::audio;

namespace {
// Blocks of this many frames unless a caller asks for another size. The server has no block size of a
// device, so the size is the kit's own choice per device and direction.
constexpr quint32 kDefaultBufferFrames = 512;

std::mutex &bufferSizesMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::map<std::pair<AudioDeviceID, bool>, quint32> &bufferSizes()
{
    static std::map<std::pair<AudioDeviceID, bool>, quint32> sizes;
    return sizes;
}
quint32 bufferSizeOf(AudioDeviceID id, bool isInput)
{
    std::lock_guard<std::mutex> guard(bufferSizesMutex());
    const auto found = bufferSizes().find({id, isInput});
    return found == bufferSizes().end() ? kDefaultBufferFrames : found->second;
}

std::optional<SystemDevice> deviceFor(AudioDeviceID id)
{
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server || id == 0)
        return std::nullopt;
    return systemDevice(*server, id);
}
} // namespace

void BFCopyUtf8Truncated(const QByteArray &text, char *buffer, quint32 size)
{
    if (!buffer || size == 0)
        return;
    quint32 length = std::min<quint32>(quint32(text.size()), size - 1);
    // Back off continuation bytes so that the cut falls before a whole character.
    if (length < quint32(text.size()))
        while (length > 0 && (quint8(text.at(length)) & 0xC0) == 0x80)
            --length;
    std::memcpy(buffer, text.constData(), length);
    buffer[length] = '\0';
}

OSStatus AudioDevice::Init(AudioDeviceID id, bool isInput)
{
    mID = id;
    mIsInput = isInput;
    if (id == 0)
        return kNoError;
    const std::optional<SystemDevice> device = deviceFor(id);
    const Direction direction = isInput ? Direction::Input : Direction::Output;
    if (!device || !device->side(direction))
        return kErrorDeviceNotFound;
    const ServerDevice &side = *device->side(direction);
    mBufferSizeFrames = bufferSizeOf(id, isInput);
    // The server keeps about one block ahead of the device on either side.
    mSafetyOffset = mBufferSizeFrames;
    mFormat = canonicalFormat(side.sampleRate, quint32(side.channels));
    return kNoError;
}

OSStatus AudioDevice::SetBufferSize(quint32 frames)
{
    if (frames < 64 || frames > platform::audio::AudioUnit::kMaxFramesPerSlice)
        return kErrorInvalidParameter;
    {
        std::lock_guard<std::mutex> guard(bufferSizesMutex());
        bufferSizes()[{mID, mIsInput}] = frames;
    }
    mBufferSizeFrames = bufferSizeOf(mID, mIsInput);
    return kNoError;
}

int AudioDevice::CountChannels() const
{
    const std::optional<SystemDevice> device = deviceFor(mID);
    return device ? device->channels(mIsInput ? Direction::Input : Direction::Output) : 0;
}

char *AudioDevice::GetName(char *buffer, quint32 size) const
{
    const std::optional<SystemDevice> device = deviceFor(mID);
    BFCopyUtf8Truncated(device ? device->name.toUtf8() : QByteArray(), buffer, size);
    return buffer;
}

QString AudioDevice::GetDeviceUID(const QString &fallback, quint32) const
{
    const std::optional<SystemDevice> device = deviceFor(mID);
    return device && !device->uid.isEmpty() ? device->uid : fallback;
}
