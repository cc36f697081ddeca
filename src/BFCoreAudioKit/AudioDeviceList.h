#pragma once

#include "BFCoreAudioKit/AudioDevice.h"

#include <vector>

// A snapshot of the devices that have channels in one direction, in the system's order.
class AudioDeviceList {
public:
    struct Device {
        char mName[64] = {};
        AudioDeviceID mID = 0;
        QString mUID; // null when it could not be read
    };

    explicit AudioDeviceList(bool isInput);

    void BuildList();
    AudioDeviceID deviceIdForName(const char *name) const;
    const char *deviceNameForDeviceId(AudioDeviceID id) const;
    bool isDeviceExistsWithId(AudioDeviceID id) const;
    // The first device, or the second when the first plays to an AirPlay receiver; 0 when there is none.
    AudioDeviceID getDefaultDeviceId() const;
    static quint32 transportType(AudioDeviceID id);
    QString getDeviceUIDForDeviceWithId(AudioDeviceID id) const;
    // Compares the characters of the UID (any equal string finds the device).
    AudioDeviceID getDeviceIdForDeviceWithUID(const QString &uid) const;

    bool mIsInput;
    std::vector<Device> mDevices;
};

inline constexpr quint32 kBFTransportTypeBuiltIn = platform::audio::fourCharCode("bltn");
inline constexpr quint32 kBFTransportTypeUSB = platform::audio::fourCharCode("usb ");
inline constexpr quint32 kBFTransportTypeBluetooth = platform::audio::fourCharCode("blue");
inline constexpr quint32 kBFTransportTypeAirPlay = platform::audio::fourCharCode("airp");
inline constexpr quint32 kBFTransportTypeVirtual = platform::audio::fourCharCode("virt");
inline constexpr quint32 kBFTransportTypeUnknown = 0;
