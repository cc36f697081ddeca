/*
 * Compares a cached list of output devices with a freshly read one to tell which devices came or
 * went, and passes the result to registered events. Events are kept per type: the first one for a
 * device or default output change installs the sound server listener it needs, and removing the
 * last one takes that listener off. Data source events do their own listening instead. A server
 * event leads to deviceListChanged or defaultOutputChanged, which call the handlers. The name, UID
 * and ID lookups share the same cache and fill it when there is none.
 */
#include "BFCoreAudioKit/BFAudioDeviceMonitor.h"

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/SoundServer.h"

#include <algorithm>

using namespace platform::audio;

BFAudioDeviceMonitor &BFAudioDeviceMonitor::sharedDeviceMonitor()
{
    static BFAudioDeviceMonitor *monitor = new BFAudioDeviceMonitor; // lives for the whole process
    return *monitor;
}

// The event is appended only after the switch, because an empty list there is what marks the first
// event of its type and triggers the installation of the listener.
void BFAudioDeviceMonitor::addDeviceMonitorEvent(const std::shared_ptr<BFMonitorEvent> &event,
                                                 BFMonitorEvent::MonitorBlock handler)
{
    if (!event)
        return;
    event->setMonitorBlock(std::move(handler));
    std::vector<std::shared_ptr<BFMonitorEvent>> &events = mDeviceMonitorList[event->eventType()];
    switch (event->eventType()) {
    case kBFOutputDeviceConnected:
    case kBFOutputDeviceDisconnected:
        // Connected and disconnected events share one server listener. If the other type has
        // already installed it, the call finds a nonzero token and returns at once.
        if (events.empty())
            installDeviceListListener();
        break;
    case kBFDefaultOutputDeviceChanged:
        if (events.empty())
            installDefaultOutputListener();
        break;
    case kBFDataSourceChanged:
        event->bf_addDataSourceChangeListener();
        break;
    default:
        break;
    }
    events.push_back(event);
}

void BFAudioDeviceMonitor::removeDeviceMonitor(const std::shared_ptr<BFMonitorEvent> &event)
{
    if (!event)
        return;
    const auto found = mDeviceMonitorList.find(event->eventType());
    if (found == mDeviceMonitorList.end())
        return;
    std::vector<std::shared_ptr<BFMonitorEvent>> &events = found->second;
    // Removes every entry equal to this pointer, so an event that was added twice is gone from the
    // list after one call.
    events.erase(std::remove(events.begin(), events.end(), event), events.end());
    switch (event->eventType()) {
    case kBFDefaultOutputDeviceChanged:
        if (events.empty())
            removeListener(mDefaultOutputDeviceChangeListener);
        break;
    case kBFDataSourceChanged:
        event->bf_removeDataSourceChangeListener();
        break;
    case kBFOutputDeviceConnected:
    case kBFOutputDeviceDisconnected:
        // The shared device listener may go only when both lists are empty: with one disconnected
        // event left, removing the last connected event must keep it.
        if (eventsOfType(kBFOutputDeviceConnected).empty() &&
            eventsOfType(kBFOutputDeviceDisconnected).empty())
            removeListener(mHardwarePropertyDeviceListener);
        break;
    default:
        break;
    }
}

std::vector<std::shared_ptr<BFMonitorEvent>> BFAudioDeviceMonitor::eventsOfType(int type) const
{
    const auto found = mDeviceMonitorList.find(type);
    return found == mDeviceMonitorList.end() ? std::vector<std::shared_ptr<BFMonitorEvent>>() : found->second;
}

OSStatus BFAudioDeviceMonitor::installDeviceListListener()
{
    if (mHardwarePropertyDeviceListener)
        return kNoError;
    std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server)
        return kErrorServerUnavailable;
    // Starts from a fresh baseline. A cache left from earlier lookups could be out of date, and
    // the first server event would then report devices that had changed before this listener
    // existed.
    th_unloadOutputDeviceList();
    th_loadOutputDeviceList();
    // The monitor lives for the whole process, so its listeners may refer to it.
    mHardwarePropertyDeviceListener = server->addListener([this](const ServerEvent &event) {
        if (event.kind == ServerEvent::Kind::SinkAdded || event.kind == ServerEvent::Kind::SinkRemoved)
            deviceListChanged();
    });
    mServer = std::move(server);
    return kNoError;
}

OSStatus BFAudioDeviceMonitor::installDefaultOutputListener()
{
    if (mDefaultOutputDeviceChangeListener)
        return kNoError;
    std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server)
        return kErrorServerUnavailable;
    mDefaultOutputDeviceChangeListener = server->addListener([this](const ServerEvent &event) {
        if (event.kind == ServerEvent::Kind::DefaultSinkChanged)
            defaultOutputChanged();
    });
    mServer = std::move(server);
    return kNoError;
}

// Takes the token by reference so that it can be zeroed. Zero means not installed; without the
// reset a later install call would return early and add no listener.
void BFAudioDeviceMonitor::removeListener(int &token)
{
    if (token && mServer)
        mServer->removeListener(token);
    token = 0;
}

void BFAudioDeviceMonitor::deviceListChanged()
{
    // Every device of the change is reported, connections first.
    const std::vector<AudioDeviceID> connected = newlyConnectedDevices();
    // Both comparisons need the old cache, so they come before the reload. With 41 and 57 cached
    // and 57 and 63 now present, 63 is connected and 41 disconnected.
    const std::vector<AudioDeviceID> disconnected = disconnectedDevices();
    if (connected.empty() && disconnected.empty())
        return;
    // These are copies, so a handler may add or remove events without disturbing the loops below.
    const std::vector<std::shared_ptr<BFMonitorEvent>> connectEvents = eventsOfType(kBFOutputDeviceConnected);
    const std::vector<std::shared_ptr<BFMonitorEvent>> disconnectEvents =
        eventsOfType(kBFOutputDeviceDisconnected);
    // The cache is rebuilt before the handlers run, so a handler can look up the name or UID of a
    // device that has just arrived.
    th_unloadOutputDeviceList();
    th_loadOutputDeviceList();
    for (AudioDeviceID device : connected)
        for (const std::shared_ptr<BFMonitorEvent> &event : connectEvents)
            event->handleEvent(kBFOutputDeviceConnected, device);
    for (AudioDeviceID device : disconnected)
        for (const std::shared_ptr<BFMonitorEvent> &event : disconnectEvents)
            event->handleEvent(kBFOutputDeviceDisconnected, device);
}

void BFAudioDeviceMonitor::defaultOutputChanged()
{
    const AudioDeviceID device = defaultOutputDevice();
    for (const std::shared_ptr<BFMonitorEvent> &event : eventsOfType(kBFDefaultOutputDeviceChanged))
        event->handleEvent(kBFDefaultOutputDeviceChanged, device);
}

AudioDeviceList *BFAudioDeviceMonitor::bf_audioDeviceList()
{
    return mOutputDeviceList.get();
}

void BFAudioDeviceMonitor::th_loadOutputDeviceList()
{
    mOutputDeviceList = std::make_unique<AudioDeviceList>(false);
}

void BFAudioDeviceMonitor::th_unloadOutputDeviceList()
{
    mOutputDeviceList.reset();
}

// Returns the first match in list order, or 0 when no name matches, so of two devices with equal
// names the later one cannot be found this way.
AudioDeviceID BFAudioDeviceMonitor::deviceIdForName(const QString &name)
{
    if (!mOutputDeviceList)
        th_loadOutputDeviceList();
    for (const AudioDeviceList::Device &device : mOutputDeviceList->mDevices)
        if (QString::fromUtf8(device.mName).compare(name, Qt::CaseInsensitive) == 0)
            return device.mID;
    return 0;
}

QString BFAudioDeviceMonitor::nameForDeviceId(AudioDeviceID device)
{
    if (!mOutputDeviceList)
        th_loadOutputDeviceList();
    const char *name = mOutputDeviceList->deviceNameForDeviceId(device);
    return name ? QString::fromUtf8(name) : QString();
}

QString BFAudioDeviceMonitor::deviceUIDForDeviceWithId(AudioDeviceID device)
{
    if (!mOutputDeviceList)
        th_loadOutputDeviceList();
    return mOutputDeviceList->getDeviceUIDForDeviceWithId(device);
}

// Answers 0 when there is no sound server, and defaultOutputChanged passes that 0 on to its
// handlers.
AudioDeviceID BFAudioDeviceMonitor::defaultOutputDevice() const
{
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    return server ? defaultDeviceId(*server, Direction::Output) : 0;
}

// Without a cache every device with a nonzero ID counts as new. disconnectedDevices reports none
// in that case, having nothing to compare with.
std::vector<AudioDeviceID> BFAudioDeviceMonitor::newlyConnectedDevices() const
{
    std::vector<AudioDeviceID> devices;
    const AudioDeviceList fresh(false);
    for (const AudioDeviceList::Device &device : fresh.mDevices)
        if (device.mID != 0 && !(mOutputDeviceList && mOutputDeviceList->isDeviceExistsWithId(device.mID)))
            devices.push_back(device.mID);
    return devices;
}

std::vector<AudioDeviceID> BFAudioDeviceMonitor::disconnectedDevices() const
{
    std::vector<AudioDeviceID> devices;
    if (!mOutputDeviceList)
        return devices;
    const AudioDeviceList fresh(false);
    for (const AudioDeviceList::Device &device : mOutputDeviceList->mDevices)
        if (device.mID != 0 && !fresh.isDeviceExistsWithId(device.mID))
            devices.push_back(device.mID);
    return devices;
}

// Entries with ID 0 are skipped by newlyConnectedDevices, so a 0 here can only mean that nothing
// new was found.
AudioDeviceID BFAudioDeviceMonitor::newlyConnectedDevice() const
{
    const std::vector<AudioDeviceID> devices = newlyConnectedDevices();
    return devices.empty() ? 0 : devices.front();
}

AudioDeviceID BFAudioDeviceMonitor::disconnectedDevice() const
{
    const std::vector<AudioDeviceID> devices = disconnectedDevices();
    return devices.empty() ? 0 : devices.front();
}
