#pragma once

#include "BFCoreAudioKit/BFCoreAudioKit.h"

#include <memory>

namespace platform::audio {
class SoundServer;
struct ServerEvent;
} // namespace platform::audio

// Keeps the volume and mute of two output devices in step while computer audio is played through: the
// loopback (the from device, the default output the user's controls act on) and the real output (the to
// device). A sink's volume applies before its monitor, so the loopback stays at full volume (what is
// recorded keeps its level) and the user's changes to it are forwarded to the real output.
class BFVolumeChangeMonitor {
public:
    BFVolumeChangeMonitor(AudioDeviceID fromDevice, AudioDeviceID toDevice);
    ~BFVolumeChangeMonitor();
    BFVolumeChangeMonitor(const BFVolumeChangeMonitor &) = delete;
    BFVolumeChangeMonitor &operator=(const BFVolumeChangeMonitor &) = delete;

    OSStatus begin();
    void end();

    float getToDeviceVolume(AudioDeviceID toDevice);
    void match_volume(AudioDeviceID source, AudioDeviceID target, const quint32 *sourceChannels,
                      const quint32 *targetChannels);
    OSStatus changeVolume(AudioDeviceID source, AudioDeviceID target, const quint32 *sourceChannels,
                          const quint32 *targetChannels);
    void changeMuteState(AudioDeviceID source, AudioDeviceID target, const quint32 *channels);
    void setFromDeviceVolumeTo(AudioDeviceID device, float volume);
    void updateFromDeviceVolume(float volume);

    OSStatus addVolumeListerners(AudioDeviceID device);
    OSStatus removeVolumeChangeListeners(AudioDeviceID device);

    // Element 0 is the master control (the loudest channel; setting it keeps the balance), elements 1 and
    // up are the channels.
    static OSStatus getPreferredChannelsForStereo(AudioDeviceID device, bool isInput, quint32 channels[2]);
    static OSStatus getMute(AudioDeviceID device, bool isInput, quint32 element, quint32 &mute);
    static OSStatus setMute(AudioDeviceID device, bool isInput, quint32 element, quint32 mute);
    static OSStatus getVolumeScalar(AudioDeviceID device, bool isInput, quint32 element, float &volume);
    static OSStatus setVolumeScalar(AudioDeviceID device, bool isInput, quint32 element, float volume);
    static OSStatus getIsVolumeScalarSettable(AudioDeviceID device, bool isInput, quint32 element,
                                              bool &settable);

    const float *appliedVolumes() const { return mAppliedVolumes; }
    const float *referenceVolumes() const { return mReferenceVolumes; }
    bool isPerChannel() const { return mPerChannel; }

private:
    void VolumeChangeListener(const platform::audio::ServerEvent &event);
    void holdFromDeviceAtFullVolume();

    AudioDeviceID mFromDevice;
    AudioDeviceID mToDevice;
    quint32 mFromChannels[2] = {1, 2};
    quint32 mToChannels[3] = {1, 2, 0};
    float mReferenceVolumes[2] = {0, 0};
    float mAppliedVolumes[2] = {0, 0};
    bool mPerChannel = true;
    std::shared_ptr<platform::audio::SoundServer> mServer;
    int mFromListener = 0;
    int mToListener = 0;
};
