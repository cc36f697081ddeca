/*
 * Talks to the PulseAudio server through a threaded main loop and turns its asynchronous answers
 * into plain return values and events. A query takes the loop's lock, sends a request with a small
 * query struct on the stack, and sleeps in Impl::wait() until the callback on the loop's thread
 * has filled the struct. Changes go another way: onSubscription() asks for the device's new state,
 * a report callback compares it with the state kept in Impl, and the resulting events are posted
 * to the main thread for the listeners. connect() records the first states before it subscribes.
 */
#include "Platform/Audio/SoundServer.h"

#include "Platform/Audio/AudioLogging.h"
#include "Platform/Audio/SoundServerImpl.h"
#include "Platform/Foundation/MainThread.h"

#include <QCoreApplication>
#include <cmath>
#include <mutex>

namespace platform::audio {

namespace {

// Copies what is needed out of a sink or source report, whose structures share these field names.
// The library's data is valid only during the callback, so strings are copied here and no pointer
// into the report is kept.
template <typename Info> ServerDevice deviceFrom(const Info &info, ServerDevice::Kind kind)
{
    ServerDevice device;
    device.kind = kind;
    device.index = info.index;
    device.name = QString::fromUtf8(info.name ? info.name : "");
    device.description = QString::fromUtf8(info.description ? info.description : "");
    device.channels = info.sample_spec.channels;
    device.sampleRate = info.sample_spec.rate;
    // PA_VOLUME_NORM is full volume, 65536, so a raw value of 32768 becomes 0.5. Amplified
    // channels come out above 1.0.
    for (int i = 0; i < info.volume.channels; ++i)
        device.volumes.append(double(info.volume.values[i]) / double(PA_VOLUME_NORM));
    device.mute = info.mute != 0;
    // A configured latency of 0 falls back to the measured one.
    device.latencyUsec = info.configured_latency ? info.configured_latency : info.latency;
    // A device without ports has no active port, and the port fields then keep their defaults.
    if (info.active_port) {
        device.activePort = QString::fromUtf8(info.active_port->name);
        device.activePortIsHeadphones = info.active_port->type == PA_DEVICE_PORT_TYPE_HEADPHONES ||
                                        device.activePort.contains(QLatin1String("headphones"));
    }
    if (const char *api = pa_proplist_gets(info.proplist, PA_PROP_DEVICE_API))
        device.api = QString::fromUtf8(api);
    if (const char *bus = pa_proplist_gets(info.proplist, PA_PROP_DEVICE_BUS))
        device.bus = QString::fromUtf8(bus);
    return device;
}

ServerDevice deviceFrom(const pa_sink_info &info)
{
    ServerDevice device = deviceFrom(info, ServerDevice::Kind::Sink);
    device.monitorSource = info.monitor_source;
    return device;
}

ServerDevice deviceFrom(const pa_source_info &info)
{
    ServerDevice device = deviceFrom(info, ServerDevice::Kind::Source);
    device.monitorOfSink = info.monitor_of_sink;
    return device;
}

// Picks out the part of a device that is remembered between reports and compared by
// changesBetween().
DeviceState stateOf(const ServerDevice &device)
{
    return DeviceState{device.activePort, device.volumes, device.mute};
}

// Collects the answer to a device query. It can live on the caller's stack because wait() does not
// return while the operation is still running.
struct ListQuery {
    SoundServer::Impl *impl;
    std::vector<ServerDevice> devices;
};

// Called once per device with eol 0, then once more with a nonzero eol at the end of the list or
// on an error. Only that last call wakes the waiting thread, so the list is complete by then. A
// query for a single device ends the same way.
template <typename Info> void collectDevice(pa_context *, const Info *info, int eol, void *userdata)
{
    auto *query = static_cast<ListQuery *>(userdata);
    if (eol == 0 && info)
        query->devices.push_back(deviceFrom(*info));
    if (eol != 0)
        pa_threaded_mainloop_signal(query->impl->loop, 0);
}

struct SuccessQuery {
    SoundServer::Impl *impl;
    bool success = false;
};

// Answers the requests that report just success or failure. The query starts out as failed, so a
// request that could not be sent also reads as a failure.
void collectSuccess(pa_context *, int success, void *userdata)
{
    auto *query = static_cast<SuccessQuery *>(userdata);
    query->success = success != 0;
    pa_threaded_mainloop_signal(query->impl->loop, 0);
}

struct ServerInfoQuery {
    SoundServer::Impl *impl;
    QString defaultSink;
    QString defaultSource;
};

void collectServerInfo(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *query = static_cast<ServerInfoQuery *>(userdata);
    // A missing report leaves both names empty, but the waiting thread still has to be woken.
    if (info) {
        query->defaultSink = QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
        query->defaultSource = QString::fromUtf8(info->default_source_name ? info->default_source_name : "");
    }
    pa_threaded_mainloop_signal(query->impl->loop, 0);
}

pa_cvolume volumeFrom(const QVector<double> &volumes)
{
    pa_cvolume volume;
    pa_cvolume_init(&volume);
    // Entries beyond PA_CHANNELS_MAX are dropped. An empty list gives 0 channels, which the
    // setters refuse through pa_cvolume_valid().
    volume.channels = uint8_t(std::min<qsizetype>(volumes.size(), PA_CHANNELS_MAX));
    for (int i = 0; i < volume.channels; ++i) {
        // Clamped before the conversion, so a negative value becomes silence instead of wrapping
        // round. 0.5 turns into 32768, the reverse of deviceFrom().
        const double scaled = std::clamp(volumes.at(i), 0.0, double(PA_VOLUME_MAX) / PA_VOLUME_NORM);
        volume.values[i] = pa_volume_t(std::lround(scaled * PA_VOLUME_NORM));
    }
    return volume;
}

// Posts what a fresh report of a device changed to the main thread.
void postEvents(SoundServer::Impl *impl, std::vector<ServerEvent> events)
{
    if (events.empty())
        return;
    // Only a weak reference is taken on the loop's thread. A strong one could turn out to be the
    // last, and the destructor stops the loop, which its own thread must not do. Events still
    // waiting when the server goes away are dropped.
    std::weak_ptr<SoundServer> owner = impl->owner;
    platform::onMainThread([owner, events = std::move(events)] {
        if (auto server = owner.lock())
            for (const ServerEvent &event : events)
                server->post(event);
    });
}

// Carries the subscription's details to the report callback. It is on the heap because the answer
// arrives after onSubscription() has returned; the closing call of the report deletes it.
struct ChangeReport {
    SoundServer::Impl *impl;
    bool added;
};

template <typename Info>
void reportDevice(SoundServer::Impl *impl, const Info *info, bool added, ServerDevice::Kind kind,
                  std::map<quint32, DeviceState> &states)
{
    const ServerDevice device = deviceFrom(*info);
    const DeviceState current = stateOf(device);
    const auto known = states.find(device.index);
    const bool isSink = kind == ServerDevice::Kind::Sink;
    std::vector<ServerEvent> events;
    // A device with no remembered state is announced as added even when the server called it a
    // change, so listeners do not hear of changes to a device they were not told about.
    if (added || known == states.end()) {
        events.push_back(
            {isSink ? ServerEvent::Kind::SinkAdded : ServerEvent::Kind::SourceAdded, device.index});
    } else {
        events.push_back(
            {isSink ? ServerEvent::Kind::SinkChanged : ServerEvent::Kind::SourceChanged, device.index});
        // The general change event goes first and the specific ones follow. A volume change on a
        // known sink posts SinkChanged and then SinkVolumeChanged.
        const std::vector<ServerEvent> changes = changesBetween(kind, device.index, &known->second, current);
        events.insert(events.end(), changes.begin(), changes.end());
    }
    // Stored after the comparison, since known refers to this same entry and would otherwise
    // already hold the new state.
    states[device.index] = current;
    postEvents(impl, std::move(events));
}

void onSinkReport(pa_context *, const pa_sink_info *info, int eol, void *userdata)
{
    auto *report = static_cast<ChangeReport *>(userdata);
    if (eol == 0 && info) {
        reportDevice(report->impl, info, report->added, ServerDevice::Kind::Sink, report->impl->sinkStates);
        return;
    }
    // Reached at the end of the list or on an error, after any device has been handled. A device
    // that vanished before the query was answered ends here without an event.
    delete report;
}

void onSourceReport(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *report = static_cast<ChangeReport *>(userdata);
    if (eol == 0 && info) {
        reportDevice(report->impl, info, report->added, ServerDevice::Kind::Source,
                     report->impl->sourceStates);
        return;
    }
    delete report;
}

// The server's notice does not say what changed, so both default names are compared with the
// remembered ones. If neither differs, no event is posted.
void onServerReport(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *impl = static_cast<SoundServer::Impl *>(userdata);
    if (!info)
        return;
    const QString sink = QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
    const QString source = QString::fromUtf8(info->default_source_name ? info->default_source_name : "");
    std::vector<ServerEvent> events;
    // Defaults are known by name, so the event carries no index; a listener has to ask for the new
    // name.
    if (sink != impl->defaultSink)
        events.push_back({ServerEvent::Kind::DefaultSinkChanged, kNoIndex});
    if (source != impl->defaultSource)
        events.push_back({ServerEvent::Kind::DefaultSourceChanged, kNoIndex});
    impl->defaultSink = sink;
    impl->defaultSource = source;
    postEvents(impl, std::move(events));
}

// Runs on the loop's thread, where waiting for an answer would block the thread that has to
// deliver it. Additions and changes therefore start a query with a callback, while a removal needs
// no details and is posted directly.
void onSubscription(pa_context *context, pa_subscription_event_type_t type, uint32_t index, void *userdata)
{
    auto *impl = static_cast<SoundServer::Impl *>(userdata);
    // The type packs two values: 0x21 splits into facility 1, a source, and change 0x20, a
    // removal.
    const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const unsigned change = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    const bool isNew = change == PA_SUBSCRIPTION_EVENT_NEW;
    pa_operation *operation = nullptr;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK) {
        if (change == PA_SUBSCRIPTION_EVENT_REMOVE) {
            // Forgetting the state makes a later device with the same index count as new.
            impl->sinkStates.erase(index);
            postEvents(impl, {{ServerEvent::Kind::SinkRemoved, index}});
        } else {
            operation = pa_context_get_sink_info_by_index(context, index, onSinkReport,
                                                          new ChangeReport{impl, isNew});
        }
    } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
        if (change == PA_SUBSCRIPTION_EVENT_REMOVE) {
            impl->sourceStates.erase(index);
            postEvents(impl, {{ServerEvent::Kind::SourceRemoved, index}});
        } else {
            operation = pa_context_get_source_info_by_index(context, index, onSourceReport,
                                                            new ChangeReport{impl, isNew});
        }
    } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        operation = pa_context_get_server_info(context, onServerReport, impl);
    }
    // Drops only this reference; the request goes on and its callback still runs.
    if (operation)
        pa_operation_unref(operation);
}

void onContextState(pa_context *context, void *userdata)
{
    auto *impl = static_cast<SoundServer::Impl *>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    impl->connected = state == PA_CONTEXT_READY;
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
        qCWarning(lcAudio) << "Sound server connection ended:" << pa_strerror(pa_context_errno(context));
    // Wakes connect(), which waits for the ready state, and any wait() in progress, so that
    // neither sleeps on after the connection has ended.
    pa_threaded_mainloop_signal(impl->loop, 0);
}

} // namespace

// Lists the specific differences between two states of one device, in the order port, volume,
// mute. A sink going from volumes {0.5, 0.5} to {0.5, 0.25} and becoming muted gives
// SinkVolumeChanged and SinkMuteChanged. Port changes are reported for sinks only.
std::vector<ServerEvent> changesBetween(ServerDevice::Kind kind, quint32 index, const DeviceState *previous,
                                        const DeviceState &current)
{
    std::vector<ServerEvent> events;
    // Without an earlier state there is nothing to compare.
    if (!previous)
        return events;
    const bool isSink = kind == ServerDevice::Kind::Sink;
    if (isSink && previous->activePort != current.activePort)
        events.push_back({ServerEvent::Kind::SinkPortChanged, index});
    if (previous->volumes != current.volumes)
        events.push_back(
            {isSink ? ServerEvent::Kind::SinkVolumeChanged : ServerEvent::Kind::SourceVolumeChanged, index});
    if (previous->mute != current.mute)
        events.push_back(
            {isSink ? ServerEvent::Kind::SinkMuteChanged : ServerEvent::Kind::SourceMuteChanged, index});
    return events;
}

// Blocks until the operation ends, and takes over the caller's reference to it. The caller must
// hold the loop's lock and must not be on the loop's thread. The result is false for a request
// that could not be sent or was cancelled; true means it was answered, not that the server agreed.
bool SoundServer::Impl::wait(pa_operation *operation)
{
    if (!operation)
        return false;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(loop);
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return done;
}

SoundServer::SoundServer() : mImpl(std::make_unique<Impl>())
{
}

SoundServer::~SoundServer()
{
    // Without a loop, connect() gave up before anything else was created.
    if (!mImpl->loop)
        return;
    {
        ServerLock lock(mImpl->loop);
        if (mImpl->context) {
            // The callbacks are removed before disconnecting, because the disconnect changes the
            // state and would otherwise call onContextState() during destruction.
            pa_context_set_subscribe_callback(mImpl->context, nullptr, nullptr);
            pa_context_set_state_callback(mImpl->context, nullptr, nullptr);
            pa_context_disconnect(mImpl->context);
            pa_context_unref(mImpl->context);
            mImpl->context = nullptr;
        }
    }
    // The lock has been released by the block above. Stopping waits for the loop's thread to
    // finish, and that thread may need the lock to get there.
    pa_threaded_mainloop_stop(mImpl->loop);
    pa_threaded_mainloop_free(mImpl->loop);
}

std::shared_ptr<SoundServer> SoundServer::shared()
{
    static std::mutex mutex;
    static std::shared_ptr<SoundServer> server;
    std::lock_guard<std::mutex> guard(mutex);
    // A lost connection is replaced on the next call, and a failed attempt leaves null, so the
    // call after it tries again. The mutex stays held while connecting, so simultaneous callers
    // share one attempt.
    if (!server || !server->isConnected())
        server = connect();
    return server;
}

// Returns a server that is ready for queries, or null. The loop's thread starts only after the
// context and its state callback are set up, so the steps before it need no lock.
std::shared_ptr<SoundServer> SoundServer::connect(const QString &serverAddress)
{
    std::shared_ptr<SoundServer> server(new SoundServer);
    Impl &impl = *server->mImpl;
    // Kept as a weak reference; postEvents() uses it to find the server again on the main thread.
    impl.owner = server;
    impl.loop = pa_threaded_mainloop_new();
    if (!impl.loop)
        return nullptr;
    pa_threaded_mainloop_set_name(impl.loop, "ravik-sound");
    const QByteArray applicationName = QCoreApplication::applicationName().isEmpty()
                                           ? QByteArray("Ravik")
                                           : QCoreApplication::applicationName().toUtf8();
    impl.context = pa_context_new(pa_threaded_mainloop_get_api(impl.loop), applicationName.constData());
    if (!impl.context)
        return nullptr;
    pa_context_set_state_callback(impl.context, onContextState, &impl);
    const QByteArray address = serverAddress.toUtf8();
    // An empty address leaves the choice of server to the library. The flag keeps the library from
    // launching a server when none is running.
    if (pa_context_connect(impl.context, address.isEmpty() ? nullptr : address.constData(),
                           PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        qCWarning(lcAudio) << "Cannot reach the sound server:" << pa_strerror(pa_context_errno(impl.context));
        return nullptr;
    }
    if (pa_threaded_mainloop_start(impl.loop) < 0)
        return nullptr;
    // Declared after server, so on an early return the lock is released before the destructor
    // runs, which takes the lock itself and then stops the loop.
    ServerLock lock(impl.loop);
    for (;;) {
        // The state is read before each wait, because the context may have become ready between
        // the start of the loop and the lock.
        const pa_context_state_t state = pa_context_get_state(impl.context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            qCWarning(lcAudio) << "Cannot reach the sound server:"
                               << pa_strerror(pa_context_errno(impl.context));
            return nullptr;
        }
        pa_threaded_mainloop_wait(impl.loop);
    }
    // What the server has now, so that later reports can be told apart from it.
    ListQuery sinks{&impl, {}};
    // If this query fails the remembered states stay empty, and the first report about each sink
    // announces it as added.
    impl.wait(pa_context_get_sink_info_list(impl.context, collectDevice<pa_sink_info>, &sinks));
    for (const ServerDevice &device : sinks.devices)
        impl.sinkStates[device.index] = stateOf(device);
    ListQuery sources{&impl, {}};
    impl.wait(pa_context_get_source_info_list(impl.context, collectDevice<pa_source_info>, &sources));
    for (const ServerDevice &device : sources.devices)
        impl.sourceStates[device.index] = stateOf(device);
    ServerInfoQuery info{&impl, {}, {}};
    impl.wait(pa_context_get_server_info(impl.context, collectServerInfo, &info));
    impl.defaultSink = info.defaultSink;
    impl.defaultSource = info.defaultSource;
    // Set once the states are filled, so onSubscription() does not take devices already present
    // for new ones.
    pa_context_set_subscribe_callback(impl.context, onSubscription, &impl);
    SuccessQuery subscribed{&impl};
    impl.wait(
        pa_context_subscribe(impl.context,
                             pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                    PA_SUBSCRIPTION_MASK_SERVER),
                             collectSuccess, &subscribed));
    // Not fatal: queries and settings still work, but listeners hear of no device changes.
    if (!subscribed.success)
        qCWarning(lcAudio) << "The sound server does not report device changes";
    return server;
}

bool SoundServer::isConnected() const
{
    // Follows the last state seen by onContextState(), so it turns false when the connection ends
    // and shared() then makes a new one.
    return mImpl->connected;
}

// Asks the server each time rather than using the remembered states. It blocks until the answer is
// in, so it must not be called from the loop's callbacks. An empty list can mean no sinks or a
// failed query.
std::vector<ServerDevice> SoundServer::sinks() const
{
    ServerLock lock(mImpl->loop);
    ListQuery query{mImpl.get(), {}};
    mImpl->wait(pa_context_get_sink_info_list(mImpl->context, collectDevice<pa_sink_info>, &query));
    return query.devices;
}

std::vector<ServerDevice> SoundServer::sources() const
{
    ServerLock lock(mImpl->loop);
    ListQuery query{mImpl.get(), {}};
    mImpl->wait(pa_context_get_source_info_list(mImpl->context, collectDevice<pa_source_info>, &query));
    return query.devices;
}

namespace {
// Turns the list from a query for one device into a value; an unknown device or a failed query
// leaves the list empty.
std::optional<ServerDevice> single(std::vector<ServerDevice> devices)
{
    if (devices.empty())
        return std::nullopt;
    return devices.front();
}
} // namespace

// Goes through the same list callback as sinks(), since the library answers a query for one index
// as a list of one.
std::optional<ServerDevice> SoundServer::sink(quint32 index) const
{
    ServerLock lock(mImpl->loop);
    ListQuery query{mImpl.get(), {}};
    mImpl->wait(
        pa_context_get_sink_info_by_index(mImpl->context, index, collectDevice<pa_sink_info>, &query));
    return single(std::move(query.devices));
}

std::optional<ServerDevice> SoundServer::source(quint32 index) const
{
    ServerLock lock(mImpl->loop);
    ListQuery query{mImpl.get(), {}};
    mImpl->wait(
        pa_context_get_source_info_by_index(mImpl->context, index, collectDevice<pa_source_info>, &query));
    return single(std::move(query.devices));
}

std::optional<ServerDevice> SoundServer::sinkNamed(const QString &name) const
{
    if (name.isEmpty())
        return std::nullopt;
    const QByteArray utf8 = name.toUtf8();
    ServerLock lock(mImpl->loop);
    ListQuery query{mImpl.get(), {}};
    mImpl->wait(pa_context_get_sink_info_by_name(mImpl->context, utf8.constData(),
                                                 collectDevice<pa_sink_info>, &query));
    return single(std::move(query.devices));
}

std::optional<ServerDevice> SoundServer::sourceNamed(const QString &name) const
{
    if (name.isEmpty())
        return std::nullopt;
    const QByteArray utf8 = name.toUtf8();
    ServerLock lock(mImpl->loop);
    ListQuery query{mImpl.get(), {}};
    mImpl->wait(pa_context_get_source_info_by_name(mImpl->context, utf8.constData(),
                                                   collectDevice<pa_source_info>, &query));
    return single(std::move(query.devices));
}

// Asks the server instead of reading the remembered name, which exists for onServerReport() to
// compare with. The result is empty if the query fails.
QString SoundServer::defaultSinkName() const
{
    ServerLock lock(mImpl->loop);
    ServerInfoQuery query{mImpl.get(), {}, {}};
    mImpl->wait(pa_context_get_server_info(mImpl->context, collectServerInfo, &query));
    return query.defaultSink;
}

QString SoundServer::defaultSourceName() const
{
    ServerLock lock(mImpl->loop);
    ServerInfoQuery query{mImpl.get(), {}, {}};
    mImpl->wait(pa_context_get_server_info(mImpl->context, collectServerInfo, &query));
    return query.defaultSource;
}

// True means the server accepted the request. Listeners learn of the new default separately,
// through the subscription.
bool SoundServer::setDefaultSink(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    ServerLock lock(mImpl->loop);
    SuccessQuery query{mImpl.get()};
    mImpl->wait(pa_context_set_default_sink(mImpl->context, utf8.constData(), collectSuccess, &query));
    return query.success;
}

bool SoundServer::setSinkVolumes(quint32 index, const QVector<double> &volumes)
{
    const pa_cvolume volume = volumeFrom(volumes);
    // Catches the 0 channels that an empty list produces, before anything is sent.
    if (!pa_cvolume_valid(&volume))
        return false;
    ServerLock lock(mImpl->loop);
    SuccessQuery query{mImpl.get()};
    mImpl->wait(pa_context_set_sink_volume_by_index(mImpl->context, index, &volume, collectSuccess, &query));
    return query.success;
}

bool SoundServer::setSinkMute(quint32 index, bool mute)
{
    ServerLock lock(mImpl->loop);
    SuccessQuery query{mImpl.get()};
    mImpl->wait(pa_context_set_sink_mute_by_index(mImpl->context, index, mute, collectSuccess, &query));
    return query.success;
}

// Same conversion and check as for sinks, with one entry per channel.
bool SoundServer::setSourceVolumes(quint32 index, const QVector<double> &volumes)
{
    const pa_cvolume volume = volumeFrom(volumes);
    if (!pa_cvolume_valid(&volume))
        return false;
    ServerLock lock(mImpl->loop);
    SuccessQuery query{mImpl.get()};
    mImpl->wait(
        pa_context_set_source_volume_by_index(mImpl->context, index, &volume, collectSuccess, &query));
    return query.success;
}

bool SoundServer::setSourceMute(quint32 index, bool mute)
{
    ServerLock lock(mImpl->loop);
    SuccessQuery query{mImpl.get()};
    mImpl->wait(pa_context_set_source_mute_by_index(mImpl->context, index, mute, collectSuccess, &query));
    return query.success;
}

namespace {
// The index starts as kNoIndex, so a load request that could not be sent gives the same result as
// one the server refused.
struct ModuleQuery {
    SoundServer::Impl *impl;
    quint32 index = kNoIndex;
};
void collectModule(pa_context *, uint32_t index, void *userdata)
{
    auto *query = static_cast<ModuleQuery *>(userdata);
    query->index = index == PA_INVALID_INDEX ? kNoIndex : index;
    pa_threaded_mainloop_signal(query->impl->loop, 0);
}
} // namespace

// Returns the index the server gave the module, which unloadModule() needs, or kNoIndex on
// failure.
quint32 SoundServer::loadModule(const QString &name, const QString &arguments)
{
    const QByteArray moduleName = name.toUtf8();
    const QByteArray moduleArguments = arguments.toUtf8();
    ServerLock lock(mImpl->loop);
    ModuleQuery query{mImpl.get()};
    mImpl->wait(pa_context_load_module(mImpl->context, moduleName.constData(), moduleArguments.constData(),
                                       collectModule, &query));
    return query.index;
}

bool SoundServer::unloadModule(quint32 index)
{
    ServerLock lock(mImpl->loop);
    SuccessQuery query{mImpl.get()};
    mImpl->wait(pa_context_unload_module(mImpl->context, index, collectSuccess, &query));
    return query.success;
}

int SoundServer::addListener(Listener listener)
{
    // Tokens count up and are not reused, so an old token cannot remove a newer listener.
    const int token = mNextToken++;
    mListeners[token] = std::make_shared<Listener>(std::move(listener));
    return token;
}

void SoundServer::removeListener(int token)
{
    // The map has no lock, and events are delivered on the main thread, so listeners have to be
    // added and removed there too. An unknown token is ignored.
    mListeners.erase(token);
}

void SoundServer::post(const ServerEvent &event)
{
    dispatch(event);
}

void SoundServer::dispatch(const ServerEvent &event)
{
    // A listener may add or remove listeners: run over a copy, skipping the ones removed meanwhile.
    const std::map<int, std::shared_ptr<Listener>> listeners = mListeners;
    // The copy shares ownership of each listener, so one that removes itself stays alive until its
    // call returns. Listeners added during the run first hear the next event.
    for (const auto &[token, listener] : listeners)
        if (mListeners.count(token) && *listener)
            (*listener)(event);
}

} // namespace platform::audio
