#pragma once

#include "Platform/Audio/SoundServer.h"

#include <optional>
#include <vector>

namespace platform::audio {

// The sound server's sinks and sources seen as audio devices with one number each. A device may have an
// output side (a sink) and an input side (a source). The loopback device is one sink whose monitor is its
// input side; every other monitor stays out of sight, as it is no device a user would pick.
enum class Direction { Input, Output };

inline constexpr quint32 kNoDevice = 0;

struct SystemDevice {
    quint32 id = kNoDevice;
    QString name; // the description the user sees
    QString uid;  // the server's persistent name of the device's main side
    std::optional<ServerDevice> output;
    std::optional<ServerDevice> input;

    int channels(Direction direction) const;
    const std::optional<ServerDevice> &side(Direction direction) const
    {
        return direction == Direction::Input ? input : output;
    }
};

// The sink that is the computer-audio loopback (its monitor counts as its input side).
void setLoopbackDeviceName(const QString &sinkName);
QString loopbackDeviceName();

quint32 deviceIdForSink(quint32 sinkIndex);
quint32 deviceIdForSource(quint32 sourceIndex);

// Every device in the server's order: sinks first, then the sources that are no monitors.
std::vector<SystemDevice> systemDevices(SoundServer &server);
std::optional<SystemDevice> systemDevice(SoundServer &server, quint32 deviceId);
// The server's default sink or source as a device id; kNoDevice when there is none.
quint32 defaultDeviceId(SoundServer &server, Direction direction);
// The id under which a sink or source appears in systemDevices.
quint32 deviceIdFor(SoundServer &server, const ServerDevice &device);

} // namespace platform::audio
