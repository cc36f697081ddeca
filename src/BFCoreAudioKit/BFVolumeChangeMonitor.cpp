/*
 * Mirrors volume and mute between a loopback output and a real output through the sound server.
 * begin() records the real output's channel volumes, puts the loopback at full and copies the mute
 * across before it listens for changes. From then on VolumeChangeListener passes a loopback volume
 * away from full to the real output, spread by the recorded balance, and returns the loopback to
 * full; mutes travel both ways. The static getters and setters look the device up afresh on each
 * call.
 */
#include "BFCoreAudioKit/BFVolumeChangeMonitor.h"

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/SoundServer.h"

#include <algorithm>
#include <cmath>

using namespace platform::audio;

namespace {
constexpr float kFullVolume = 1.0f;

// One direction of a device as the server described it at lookup; a write through the server does
// not update this copy.
struct Side {
    std::shared_ptr<SoundServer> server;
    ServerDevice device;
};

// An empty result covers no server, an unknown id and a device without the wanted direction; the
// static getters and setters report all three as kErrorDeviceNotFound.
std::optional<Side> sideOf(AudioDeviceID id, bool isInput)
{
    std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server)
        return std::nullopt;
    const std::optional<SystemDevice> device = systemDevice(*server, id);
    const Direction direction = isInput ? Direction::Input : Direction::Output;
    if (!device || !device->side(direction))
        return std::nullopt;
    return Side{std::move(server), *device->side(direction)};
}

bool writeVolumes(Side &side, const QVector<double> &volumes)
{
    return side.device.kind == ServerDevice::Kind::Sink
               ? side.server->setSinkVolumes(side.device.index, volumes)
               : side.server->setSourceVolumes(side.device.index, volumes);
}
} // namespace

BFVolumeChangeMonitor::BFVolumeChangeMonitor(AudioDeviceID fromDevice, AudioDeviceID toDevice)
    : mFromDevice(fromDevice), mToDevice(toDevice)
{
}

BFVolumeChangeMonitor::~BFVolumeChangeMonitor()
{
    // The listeners capture this, so they have to be removed before the object goes.
    end();
}

OSStatus BFVolumeChangeMonitor::getPreferredChannelsForStereo(AudioDeviceID device, bool isInput,
                                                              quint32 channels[2])
{
    const std::optional<Side> side = sideOf(device, isInput);
    if (!side)
        return kErrorDeviceNotFound;
    // Elements count from 1, as 0 is the master. A mono device answers 1 and 1, which
    // getToDeviceVolume takes as the sign of a single level.
    channels[0] = 1;
    channels[1] = side->device.channels > 1 ? 2 : 1;
    return kNoError;
}

OSStatus BFVolumeChangeMonitor::getMute(AudioDeviceID device, bool isInput, quint32 element, quint32 &mute)
{
    const std::optional<Side> side = sideOf(device, isInput);
    if (!side)
        return kErrorDeviceNotFound;
    if (element > quint32(side->device.channels))
        return kErrorInvalidElement;
    mute = side->device.mute ? 1 : 0; // one mute for the whole device
    return kNoError;
}

OSStatus BFVolumeChangeMonitor::setMute(AudioDeviceID device, bool isInput, quint32 element, quint32 mute)
{
    std::optional<Side> side = sideOf(device, isInput);
    if (!side)
        return kErrorDeviceNotFound;
    if (element > quint32(side->device.channels))
        return kErrorInvalidElement;
    // Writing only a real change also ends the mirroring: when the second device reports the mute
    // it was given, copying it back finds the first one already there.
    if (side->device.mute == (mute != 0))
        return kNoError;
    const bool done = side->device.kind == ServerDevice::Kind::Sink
                          ? side->server->setSinkMute(side->device.index, mute != 0)
                          : side->server->setSourceMute(side->device.index, mute != 0);
    return done ? kNoError : kErrorCannotDoNow;
}

OSStatus BFVolumeChangeMonitor::getVolumeScalar(AudioDeviceID device, bool isInput, quint32 element,
                                                float &volume)
{
    const std::optional<Side> side = sideOf(device, isInput);
    if (!side)
        return kErrorDeviceNotFound;
    const QVector<double> &volumes = side->device.volumes;
    if (volumes.isEmpty() || element > quint32(volumes.size()))
        return kErrorInvalidElement;
    volume =
        float(element == 0 ? *std::max_element(volumes.begin(), volumes.end()) : volumes.at(element - 1));
    return kNoError;
}

OSStatus BFVolumeChangeMonitor::setVolumeScalar(AudioDeviceID device, bool isInput, quint32 element,
                                                float volume)
{
    std::optional<Side> side = sideOf(device, isInput);
    if (!side)
        return kErrorDeviceNotFound;
    QVector<double> volumes = side->device.volumes;
    if (volumes.isEmpty() || element > quint32(volumes.size()))
        return kErrorInvalidElement;
    const double value = std::clamp(double(volume), 0.0, 1.0);
    // Dividing by the loudest channel keeps the balance: 0.8 and 0.4 set to 0.4 become 0.4 and
    // 0.2. With all channels at zero there is no ratio to keep, so they all take the value.
    if (element == 0) {
        const double loudest = *std::max_element(volumes.begin(), volumes.end());
        for (double &channel : volumes)
            channel = loudest > 0 ? channel * value / loudest : value;
    } else {
        volumes[element - 1] = value;
    }
    return writeVolumes(*side, volumes) ? kNoError : kErrorCannotDoNow;
}

OSStatus BFVolumeChangeMonitor::getIsVolumeScalarSettable(AudioDeviceID device, bool isInput, quint32 element,
                                                          bool &settable)
{
    const std::optional<Side> side = sideOf(device, isInput);
    if (!side)
        return kErrorDeviceNotFound;
    settable = element <= quint32(side->device.volumes.size());
    return kNoError;
}

float BFVolumeChangeMonitor::getToDeviceVolume(AudioDeviceID toDevice)
{
    // The server keeps no master volume apart from the channels (the master is the loudest channel), so a
    // stereo device's balance is read from its channels.
    mPerChannel = false;
    float master = 0;
    quint32 channels[2] = {1, 1};
    getPreferredChannelsForStereo(toDevice, false, channels);
    // A mono device leaves here with mPerChannel false and the references untouched;
    // setFromDeviceVolumeTo fills them afterwards.
    if (channels[0] == channels[1] && getVolumeScalar(toDevice, false, 0, master) == kNoError)
        return master;
    for (int i = 0; i < 2; ++i) {
        float channel = 0;
        // The elements come from mToChannels, so begin() fills that before calling here. An
        // unreadable channel counts as 0.
        mReferenceVolumes[i] =
            getVolumeScalar(toDevice, false, mToChannels[i], channel) == kNoError ? channel : 0;
    }
    mPerChannel = true;
    return std::max(mReferenceVolumes[0], mReferenceVolumes[1]);
}

void BFVolumeChangeMonitor::match_volume(AudioDeviceID source, AudioDeviceID target,
                                         const quint32 *sourceChannels, const quint32 *targetChannels)
{
    (void)sourceChannels;
    float master = 0;
    // One readable master on either device is enough to leave, before the mute step too; begin()
    // copies the mute itself afterwards.
    if (getVolumeScalar(source, false, 0, master) == kNoError ||
        getVolumeScalar(target, false, 0, master) == kNoError)
        return;
    for (int i = 0; i < 2; ++i) {
        float current = 0;
        if (getVolumeScalar(target, false, targetChannels[i], current) == kNoError &&
            current != mAppliedVolumes[i])
            setVolumeScalar(target, false, targetChannels[i], mAppliedVolumes[i]);
    }
    changeMuteState(source, target, targetChannels);
}

// Spreads one level over two channels in the ratio of the references, the louder one taking it
// whole: references 0.8 and 0.4 with volume 0.5 give 0.5 and 0.25. Equal references take the last
// branch, so two silent channels never lead to a division by zero.
void BFVolumeChangeMonitor::updateFromDeviceVolume(float volume)
{
    const float left = mReferenceVolumes[0], right = mReferenceVolumes[1];
    if (left > right) {
        mAppliedVolumes[0] = volume;
        mAppliedVolumes[1] = volume * right / left;
    } else if (right > left) {
        mAppliedVolumes[1] = volume;
        mAppliedVolumes[0] = volume * left / right;
    } else {
        mAppliedVolumes[0] = mAppliedVolumes[1] = volume;
    }
}

// Writes no device, only the fields a later changeVolume works from. With per-channel references
// the volume is ignored; otherwise one level fills all four values, so later changes reach both
// channels equally.
void BFVolumeChangeMonitor::setFromDeviceVolumeTo(AudioDeviceID, float volume)
{
    if (mPerChannel) {
        mAppliedVolumes[0] = mReferenceVolumes[0];
        mAppliedVolumes[1] = mReferenceVolumes[1];
        return;
    }
    mReferenceVolumes[0] = mReferenceVolumes[1] = mAppliedVolumes[0] = mAppliedVolumes[1] = volume;
}

OSStatus BFVolumeChangeMonitor::changeVolume(AudioDeviceID source, AudioDeviceID target,
                                             const quint32 *sourceChannels, const quint32 *targetChannels)
{
    float master = 0;
    OSStatus status = getVolumeScalar(source, false, 0, master);
    if (status == kNoError) {
        updateFromDeviceVolume(master);
    } else {
        for (int i = 0; i < 2; ++i) {
            float channel = 0;
            status = getVolumeScalar(source, false, sourceChannels[i], channel);
            if (status == kNoError)
                mAppliedVolumes[i] = channel;
        }
    }
    bool settable = false;
    // The master goes first because setting it rescales all channels, including those beyond the
    // stereo pair; the pair then gets its exact levels.
    if (getIsVolumeScalarSettable(target, false, 0, settable) == kNoError && settable)
        status = setVolumeScalar(target, false, 0, std::max(mAppliedVolumes[0], mAppliedVolumes[1]));
    for (int i = 0; i < 2; ++i)
        if (getIsVolumeScalarSettable(target, false, targetChannels[i], settable) == kNoError && settable)
            status = setVolumeScalar(target, false, targetChannels[i], mAppliedVolumes[i]);
    changeMuteState(source, target, targetChannels);
    return status;
}

void BFVolumeChangeMonitor::changeMuteState(AudioDeviceID source, AudioDeviceID target,
                                            const quint32 *channels)
{
    quint32 mute = 0;
    if (getMute(source, false, 0, mute) != kNoError)
        return;
    setMute(target, false, 0, mute);
    setMute(target, false, channels[0], mute);
    setMute(target, false, channels[1], mute);
}

void BFVolumeChangeMonitor::holdFromDeviceAtFullVolume()
{
    float master = 0;
    // Skipping the write at full avoids a needless volume change that would come back to
    // VolumeChangeListener.
    if (getVolumeScalar(mFromDevice, false, 0, master) == kNoError && std::fabs(master - kFullVolume) < 1e-4f)
        return;
    // Both channels at full: the balance lives on the real output.
    std::optional<Side> side = sideOf(mFromDevice, false);
    if (side)
        writeVolumes(*side, QVector<double>(side->device.volumes.size(), kFullVolume));
}

OSStatus BFVolumeChangeMonitor::begin()
{
    // The order counts: getToDeviceVolume reads mToChannels and decides mPerChannel, which picks
    // the branch below.
    getPreferredChannelsForStereo(mFromDevice, false, mFromChannels);
    getPreferredChannelsForStereo(mToDevice, false, mToChannels);
    const float volume = getToDeviceVolume(mToDevice);
    if (mPerChannel) {
        mAppliedVolumes[0] = mReferenceVolumes[0];
        mAppliedVolumes[1] = mReferenceVolumes[1];
        match_volume(mToDevice, mFromDevice, mToChannels, mFromChannels);
    } else {
        setFromDeviceVolumeTo(mFromDevice, volume);
    }
    // The real output keeps its volume; the loopback records at full level.
    holdFromDeviceAtFullVolume();
    // At the start the real output's mute decides. Listening begins last, once the channels and
    // references that the callback uses are in place.
    changeMuteState(mToDevice, mFromDevice, mFromChannels);
    addVolumeListerners(mFromDevice);
    return addVolumeListerners(mToDevice);
}

void BFVolumeChangeMonitor::end()
{
    // Both tokens return to zero, so end() may be called again, as the destructor does, and a
    // later begin() can register anew.
    removeVolumeChangeListeners(mFromDevice);
    removeVolumeChangeListeners(mToDevice);
}

OSStatus BFVolumeChangeMonitor::addVolumeListerners(AudioDeviceID device)
{
    // A non-zero token marks a registered listener, so a second begin() without end() adds none.
    int &token = device == mFromDevice ? mFromListener : mToListener;
    if (token)
        return kNoError;
    if (!mServer)
        mServer = SoundServer::shared();
    if (!mServer)
        return kErrorServerUnavailable;
    // Both listeners sit on the same server, so each passes on only its own sink's events;
    // otherwise one change would be handled twice.
    token = mServer->addListener([this, device](const ServerEvent &event) {
        if (deviceIdForSink(event.index) == device)
            VolumeChangeListener(event);
    });
    return kNoError;
}

OSStatus BFVolumeChangeMonitor::removeVolumeChangeListeners(AudioDeviceID device)
{
    int &token = device == mFromDevice ? mFromListener : mToListener;
    if (token && mServer)
        mServer->removeListener(token);
    token = 0;
    return kNoError;
}

void BFVolumeChangeMonitor::VolumeChangeListener(const ServerEvent &event)
{
    const bool volume = event.kind == ServerEvent::Kind::SinkVolumeChanged;
    const bool mute = event.kind == ServerEvent::Kind::SinkMuteChanged;
    if (!volume && !mute)
        return;
    const bool fromListening = deviceIdForSink(event.index) == mFromDevice;
    if (volume) {
        if (!fromListening)
            return; // the real output's own changes stay there
        // At full volume the loopback is as the monitor holds it: nothing of the user's to forward.
        float master = 0;
        if (getVolumeScalar(mFromDevice, false, 0, master) != kNoError ||
            std::fabs(master - kFullVolume) < 1e-3f)
            return;
        // With references 0.8 and 0.4, a loopback set to 0.5 puts the real output at 0.5 and 0.25
        // and then returns to full. The event from that last write is dropped by the check above,
        // which keeps the forwarding from looping.
        changeVolume(mFromDevice, mToDevice, mFromChannels, mToChannels);
        holdFromDeviceAtFullVolume();
        return;
    }
    if (fromListening)
        changeMuteState(mFromDevice, mToDevice, mToChannels);
    else
        changeMuteState(mToDevice, mFromDevice, mFromChannels);
}
