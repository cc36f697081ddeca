/*
 * Maps the sound server's sinks and sources, which are numbered separately, to a single range of
 * device ids and back. The lookups ask the server at each call; the one state kept here is the
 * loopback sink's name, behind a mutex. That name decides which sink also gets an input side, and
 * every path that meets the loopback's monitor source leads back to that sink's id.
 */
#include "Platform/Audio/AudioDevices.h"

#include <mutex>

namespace platform::audio {

namespace {
// Sink ids run from 1 up to this value and source ids start just above it. Sink 0 is device 1 and
// source 0 is 0x10000001, which leaves 0 free for kNoDevice.
constexpr quint32 kSourceIdBase = 0x10000000u;

std::mutex &loopbackMutex()
{
    static std::mutex mutex;
    return mutex;
}
QString &loopbackName()
{
    static QString name;
    return name;
}

SystemDevice deviceFromSink(SoundServer &server, const ServerDevice &sink)
{
    SystemDevice device;
    device.id = deviceIdForSink(sink.index);
    device.uid = sink.name;
    device.output = sink;
    // The empty check keeps a sink without a name from passing as the loopback while no loopback
    // name is set.
    const bool loopback = !sink.name.isEmpty() && sink.name == loopbackDeviceName();
    // The loopback is known by its sink's name, which is what loading it sets; its description is only
    // what a mixer shows (a null sink loaded without one says "Null Output").
    device.name = loopback ? sink.name : sink.description;
    if (loopback && sink.monitorSource != kNoIndex)
        device.input = server.source(sink.monitorSource);
    return device;
}

SystemDevice deviceFromSource(const ServerDevice &source)
{
    SystemDevice device;
    device.id = deviceIdForSource(source.index);
    device.name = source.description;
    device.uid = source.name;
    device.input = source;
    return device;
}
} // namespace

int SystemDevice::channels(Direction direction) const
{
    const std::optional<ServerDevice> &device = side(direction);
    return device ? device->channels : 0;
}

void setLoopbackDeviceName(const QString &sinkName)
{
    std::lock_guard<std::mutex> guard(loopbackMutex());
    loopbackName() = sinkName;
}

QString loopbackDeviceName()
{
    std::lock_guard<std::mutex> guard(loopbackMutex());
    return loopbackName();
}

quint32 deviceIdForSink(quint32 sinkIndex)
{
    return sinkIndex == kNoIndex ? kNoDevice : sinkIndex + 1;
}

quint32 deviceIdForSource(quint32 sourceIndex)
{
    return sourceIndex == kNoIndex ? kNoDevice : kSourceIdBase + sourceIndex + 1;
}

std::vector<SystemDevice> systemDevices(SoundServer &server)
{
    std::vector<SystemDevice> devices;
    for (const ServerDevice &sink : server.sinks())
        devices.push_back(deviceFromSink(server, sink));
    // Monitors are skipped here; the loopback's has already been added as the input side of its
    // sink.
    for (const ServerDevice &source : server.sources())
        if (source.monitorOfSink == kNoIndex)
            devices.push_back(deviceFromSource(source));
    return devices;
}

// The returned device may carry another id than the one asked for: if source 4 is the monitor of
// loopback sink 2, asking for 0x10000005 returns device 3.
std::optional<SystemDevice> systemDevice(SoundServer &server, quint32 deviceId)
{
    if (deviceId == kNoDevice)
        return std::nullopt;
    // The boundary belongs to the sinks, because sink ids are the index plus one. Kept in step
    // with deviceIdForSink() and deviceIdForSource().
    if (deviceId <= kSourceIdBase) {
        if (const std::optional<ServerDevice> sink = server.sink(deviceId - 1))
            return deviceFromSink(server, *sink);
        return std::nullopt;
    }
    const std::optional<ServerDevice> source = server.source(deviceId - kSourceIdBase - 1);
    if (!source)
        return std::nullopt;
    // The loopback's monitor is the loopback device itself.
    if (source->monitorOfSink != kNoIndex)
        if (const std::optional<ServerDevice> sink = server.sink(source->monitorOfSink))
            if (sink->name == loopbackDeviceName())
                return deviceFromSink(server, *sink);
    return deviceFromSource(*source);
}

// A monitor of some other sink still gets a source id, which systemDevice() can resolve although
// systemDevices() does not list it.
quint32 deviceIdFor(SoundServer &server, const ServerDevice &device)
{
    if (device.kind == ServerDevice::Kind::Sink)
        return deviceIdForSink(device.index);
    if (device.monitorOfSink != kNoIndex)
        if (const std::optional<ServerDevice> sink = server.sink(device.monitorOfSink))
            if (sink->name == loopbackDeviceName())
                return deviceIdForSink(sink->index);
    return deviceIdForSource(device.index);
}

quint32 defaultDeviceId(SoundServer &server, Direction direction)
{
    if (direction == Direction::Output) {
        const std::optional<ServerDevice> sink = server.sinkNamed(server.defaultSinkName());
        return sink ? deviceIdForSink(sink->index) : kNoDevice;
    }
    const std::optional<ServerDevice> source = server.sourceNamed(server.defaultSourceName());
    // Goes through deviceIdFor() so that a default source that is the loopback's monitor gives the
    // loopback's own id.
    return source ? deviceIdFor(server, *source) : kNoDevice;
}

} // namespace platform::audio
