#pragma once

#include "BFCoreAudioKit/AudioDeviceList.h"
#include "BFCoreAudioKit/BFMonitorEvent.h"

#include <map>
#include <memory>
#include <vector>

// The process-wide watcher of audio hardware changes: output devices connected and disconnected, the
// default output changing, a device's data source (active port) changing. Handlers run on the main thread.
class BFAudioDeviceMonitor {
public:
    static BFAudioDeviceMonitor &sharedDeviceMonitor();

    void addDeviceMonitorEvent(const std::shared_ptr<BFMonitorEvent> &event,
                               BFMonitorEvent::MonitorBlock handler);
    void removeDeviceMonitor(const std::shared_ptr<BFMonitorEvent> &event);
    // Has no effect.
    void removeAllMonitorEvents() {}

    // Lookups in the cached list of output devices; names compare ignoring case.
    AudioDeviceID deviceIdForName(const QString &name);
    QString nameForDeviceId(AudioDeviceID device);
    QString deviceUIDForDeviceWithId(AudioDeviceID device);
    AudioDeviceID defaultOutputDevice() const;
    // The output devices a fresh list has and the cached one has not, and the other way round, in list order.
    std::vector<AudioDeviceID> newlyConnectedDevices() const;
    std::vector<AudioDeviceID> disconnectedDevices() const;
    AudioDeviceID newlyConnectedDevice() const;
    AudioDeviceID disconnectedDevice() const;

    AudioDeviceList *bf_audioDeviceList();
    void th_loadOutputDeviceList();
    void th_unloadOutputDeviceList();

    const std::map<int, std::vector<std::shared_ptr<BFMonitorEvent>>> &deviceMonitorList() const
    {
        return mDeviceMonitorList;
    }
    bool isDeviceListListenerInstalled() const { return mHardwarePropertyDeviceListener != 0; }
    bool isDefaultOutputListenerInstalled() const { return mDefaultOutputDeviceChangeListener != 0; }

private:
    BFAudioDeviceMonitor() = default;
    BFAudioDeviceMonitor(const BFAudioDeviceMonitor &) = delete;
    BFAudioDeviceMonitor &operator=(const BFAudioDeviceMonitor &) = delete;

    OSStatus installDeviceListListener();
    OSStatus installDefaultOutputListener();
    void removeListener(int &token);
    void deviceListChanged();
    void defaultOutputChanged();
    std::vector<std::shared_ptr<BFMonitorEvent>> eventsOfType(int type) const;

    std::unique_ptr<AudioDeviceList> mOutputDeviceList;
    std::map<int, std::vector<std::shared_ptr<BFMonitorEvent>>> mDeviceMonitorList;
    std::shared_ptr<platform::audio::SoundServer> mServer;
    int mDefaultOutputDeviceChangeListener = 0;
    int mHardwarePropertyDeviceListener = 0;
};
