/*
 * Takes a snapshot of the sound server's devices that have channels in one direction and answers
 * lookups by name, id and UID from it. The constructor fills the list, and lookups walk it in
 * server order, so the first match wins and a device that appears later is not found until
 * BuildList runs again. transportType is different: it asks the server afresh on each call, and
 * getDefaultDeviceId joins that answer to the snapshot's order.
 */
#include "BFCoreAudioKit/AudioDeviceList.h"

#include "Platform/Audio/AudioDevices.h"

#include <cstring>

using namespace platform::audio;

AudioDeviceList::AudioDeviceList(bool isInput) : mIsInput(isInput)
{
    BuildList();
}

void AudioDeviceList::BuildList()
{
    // Cleared before the server is asked for, so without a server the list ends up empty, not
    // stale. Names handed out by deviceNameForDeviceId point into this vector and do not outlive a
    // rebuild.
    mDevices.clear();
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server)
        return;
    const Direction direction = mIsInput ? Direction::Input : Direction::Output;
    for (const SystemDevice &system : systemDevices(*server)) {
        if (system.channels(direction) <= 0)
            continue;
        Device device;
        // At most 63 bytes of the name fit, and deviceIdForName compares with this cut form.
        BFCopyUtf8Truncated(system.name.toUtf8(), device.mName, sizeof(device.mName));
        device.mID = system.id;
        device.mUID = system.uid.isEmpty() ? QString() : system.uid;
        mDevices.push_back(device);
    }
}

AudioDeviceID AudioDeviceList::deviceIdForName(const char *name) const
{
    if (!name)
        return 0;
    for (const Device &device : mDevices)
        if (std::strcmp(device.mName, name) == 0)
            return device.mID;
    return 0;
}

const char *AudioDeviceList::deviceNameForDeviceId(AudioDeviceID id) const
{
    for (const Device &device : mDevices)
        if (device.mID == id)
            return device.mName;
    return nullptr;
}

bool AudioDeviceList::isDeviceExistsWithId(AudioDeviceID id) const
{
    return deviceNameForDeviceId(id) != nullptr;
}

AudioDeviceID AudioDeviceList::getDefaultDeviceId() const
{
    size_t position = 0;
    // A lone AirPlay device gives position 1 with a size of 1, hence 0 below.
    if (!mDevices.empty() && transportType(mDevices.front().mID) == kBFTransportTypeAirPlay)
        position = 1;
    return position < mDevices.size() ? mDevices[position].mID : 0;
}

quint32 AudioDeviceList::transportType(AudioDeviceID id)
{
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server)
        return kBFTransportTypeUnknown;
    const std::optional<SystemDevice> device = systemDevice(*server, id);
    if (!device)
        return kBFTransportTypeUnknown;
    // For a device with both sides the output decides, even when the id came from an input list.
    const ServerDevice &side = device->output ? *device->output : *device->input;
    if (side.api == QLatin1String("raop"))
        return kBFTransportTypeAirPlay;
    if (side.bus == QLatin1String("bluetooth") || side.api == QLatin1String("bluez"))
        return kBFTransportTypeBluetooth;
    if (side.bus == QLatin1String("usb"))
        return kBFTransportTypeUSB;
    if (side.bus == QLatin1String("pci"))
        return kBFTransportTypeBuiltIn;
    return side.api.isEmpty() ? kBFTransportTypeVirtual : kBFTransportTypeUnknown;
}

QString AudioDeviceList::getDeviceUIDForDeviceWithId(AudioDeviceID id) const
{
    for (const Device &device : mDevices)
        if (device.mID == id)
            return device.mUID;
    return {};
}

AudioDeviceID AudioDeviceList::getDeviceIdForDeviceWithUID(const QString &uid) const
{
    if (uid.isNull())
        return 0;
    for (const Device &device : mDevices)
        if (!device.mUID.isNull() && device.mUID == uid)
            return device.mID;
    return 0;
}
