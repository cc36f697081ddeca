#pragma once

#include <QString>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform::audio {

inline constexpr quint32 kNoIndex = 0xffffffffu;

// One sink (an output) or source (an input) of the sound server, as the server describes it.
struct ServerDevice {
    enum class Kind { Sink, Source };
    Kind kind = Kind::Sink;
    quint32 index = kNoIndex;
    QString name;        // the server's persistent name
    QString description; // what the user sees
    int channels = 0;
    quint32 sampleRate = 0;
    QVector<double> volumes; // per channel, 1.0 = 100 %
    bool mute = false;
    quint32 monitorOfSink = kNoIndex; // a source that monitors this sink
    quint32 monitorSource = kNoIndex; // a sink's monitor source
    quint64 latencyUsec = 0;          // the device's configured latency
    QString activePort;
    bool activePortIsHeadphones = false;
    QString api; // "alsa", "raop", "bluez", ... from the device's properties
    QString bus; // "pci", "usb", "bluetooth", ...
};

// A change the server reported, after comparing with what it reported before. Delivered on the main thread.
struct ServerEvent {
    enum class Kind {
        SinkAdded,
        SinkRemoved,
        SinkChanged,
        SourceAdded,
        SourceRemoved,
        SourceChanged,
        DefaultSinkChanged,
        DefaultSourceChanged,
        SinkPortChanged,
        SinkVolumeChanged,
        SinkMuteChanged,
        SourceVolumeChanged,
        SourceMuteChanged,
    };
    Kind kind = Kind::SinkChanged;
    quint32 index = kNoIndex; // the sink or source (kNoIndex for the defaults)
};

// What the server's last report of a device was, for finding what changed in the next one.
struct DeviceState {
    QString activePort;
    QVector<double> volumes;
    bool mute = false;
};
// The events a new report of a device gives against the previous one (none for the first report).
std::vector<ServerEvent> changesBetween(ServerDevice::Kind kind, quint32 index, const DeviceState *previous,
                                        const DeviceState &current);

// One connection to the PulseAudio server with its own event thread. Queries and changes are
// synchronous (call them from any thread but the server's own); listeners run on the main thread.
class SoundServer : public std::enable_shared_from_this<SoundServer> {
public:
    // The process-wide connection, made on first use and made again when the server went away;
    // null when no server can be reached.
    static std::shared_ptr<SoundServer> shared();
    // A connection of its own (server address as PULSE_SERVER takes it; empty = the usual lookup).
    static std::shared_ptr<SoundServer> connect(const QString &serverAddress = {});

    ~SoundServer();
    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    bool isConnected() const;

    std::vector<ServerDevice> sinks() const;
    std::vector<ServerDevice> sources() const;
    std::optional<ServerDevice> sink(quint32 index) const;
    std::optional<ServerDevice> source(quint32 index) const;
    std::optional<ServerDevice> sinkNamed(const QString &name) const;
    std::optional<ServerDevice> sourceNamed(const QString &name) const;
    QString defaultSinkName() const;
    QString defaultSourceName() const;

    bool setDefaultSink(const QString &name);
    bool setSinkVolumes(quint32 index, const QVector<double> &volumes);
    bool setSinkMute(quint32 index, bool mute);
    bool setSourceVolumes(quint32 index, const QVector<double> &volumes);
    bool setSourceMute(quint32 index, bool mute);

    // Loads a server module; its index, or kNoIndex when the server refused it.
    quint32 loadModule(const QString &name, const QString &arguments);
    bool unloadModule(quint32 index);

    using Listener = std::function<void(const ServerEvent &)>;
    // Listeners are called on the main thread, in the order they were added; a removed one is not called.
    int addListener(Listener listener);
    void removeListener(int token);
    // Hands an event to the listeners as the server's own reports are.
    void post(const ServerEvent &event);

    struct Impl;
    Impl &impl() const { return *mImpl; }

private:
    SoundServer();
    void dispatch(const ServerEvent &event);

    std::unique_ptr<Impl> mImpl;
    std::map<int, std::shared_ptr<Listener>> mListeners; // main thread only
    int mNextToken = 1;
};

} // namespace platform::audio
