#pragma once

#include "BFCoreAudioKit/BFCoreAudioKit.h"

#include <functional>
#include <memory>

namespace platform::audio {
class SoundServer;
}

// Event types of the device monitor.
enum BFMonitorEventType : int {
    kBFOutputDeviceConnected = 0,
    kBFDefaultOutputDeviceChanged = 1,
    kBFDataSourceChanged = 2,
    kBFOutputDeviceDisconnected = 3,
};

// One registration with the device monitor: an event type, the watched device (data-source changes) and
// the handler, which runs on the main thread.
class BFMonitorEvent : public std::enable_shared_from_this<BFMonitorEvent> {
public:
    using MonitorBlock = std::function<void(int eventType, AudioDeviceID device)>;

    static std::shared_ptr<BFMonitorEvent> initWithEventType(int eventType);
    ~BFMonitorEvent();

    int eventType() const { return mEventType; }
    AudioDeviceID deviceId() const { return mDeviceId; }
    void setDeviceId(AudioDeviceID deviceId) { mDeviceId = deviceId; }
    const MonitorBlock &monitorBlock() const { return mMonitorBlock; }
    void setMonitorBlock(MonitorBlock block) { mMonitorBlock = std::move(block); }
    // 1 when the device's active output port is headphones, else 0.
    qint64 dataSourceType() const { return mDataSourceType; }
    void setDataSourceType(qint64 type) { mDataSourceType = type; }

    // Calls the handler when the type is this event's.
    void handleEvent(int eventType, AudioDeviceID device);

    // The event's own data-source (active port) listener on its device.
    int bf_addDataSourceChangeListener();
    int bf_removeDataSourceChangeListener();
    void th_updateDataSource();

private:
    explicit BFMonitorEvent(int eventType) : mEventType(eventType) {}

    int mEventType;
    AudioDeviceID mDeviceId = 0;
    MonitorBlock mMonitorBlock;
    qint64 mDataSourceType = 0;
    // The installed data-source listener: the server it listens on and its token there.
    std::shared_ptr<platform::audio::SoundServer> mListenerServer;
    int mDataSourceChangeListener = 0;
};

// Reads whether the device's active port in that direction is headphones ('hdpn') into result.
OSStatus getDataSource(AudioDeviceID device, bool isInput, unsigned int element, quint32 *result);

inline constexpr quint32 kBFDataSourceHeadphones = platform::audio::fourCharCode("hdpn");
inline constexpr quint32 kBFDataSourceInternalSpeakers = platform::audio::fourCharCode("ispk");
