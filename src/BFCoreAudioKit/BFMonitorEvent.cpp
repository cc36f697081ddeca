/*
 * Ties a handler to changes of an output device's active port, as told by the sound server. Adding
 * the listener reads the current port once; after that, each port event for the device refreshes
 * the stored type and, if the event was made for data-source changes, calls the handler. The
 * listener holds the event weakly, and the destructor takes it off the server.
 */
#include "BFCoreAudioKit/BFMonitorEvent.h"

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/SoundServer.h"

using namespace platform::audio;

std::shared_ptr<BFMonitorEvent> BFMonitorEvent::initWithEventType(int eventType)
{
    // The constructor is private, so make_shared cannot reach it. A shared_ptr must own the event,
    // because weak_from_this gives an empty pointer otherwise.
    return std::shared_ptr<BFMonitorEvent>(new BFMonitorEvent(eventType));
}

BFMonitorEvent::~BFMonitorEvent()
{
    bf_removeDataSourceChangeListener();
}

void BFMonitorEvent::handleEvent(int eventType, AudioDeviceID device)
{
    if (eventType == mEventType && mMonitorBlock)
        mMonitorBlock(eventType, device);
}

OSStatus getDataSource(AudioDeviceID device, bool isInput, unsigned int element, quint32 *result)
{
    if (!result)
        return kErrorInvalidParameter;
    if (element != 0)
        return kErrorInvalidElement;
    const std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server)
        return kErrorServerUnavailable;
    const std::optional<SystemDevice> found = systemDevice(*server, device);
    const Direction direction = isInput ? Direction::Input : Direction::Output;
    if (!found || !found->side(direction))
        return kErrorDeviceNotFound;
    const ServerDevice &side = *found->side(direction);
    // A device without an active port is an error, not a speaker.
    if (side.activePort.isEmpty())
        return kErrorInvalidProperty;
    *result = side.activePortIsHeadphones ? kBFDataSourceHeadphones : kBFDataSourceInternalSpeakers;
    return kNoError;
}

void BFMonitorEvent::th_updateDataSource()
{
    quint32 source = 0;
    const OSStatus status = getDataSource(mDeviceId, false, 0, &source);
    // A failed read gives 0, the same value as for speakers.
    mDataSourceType = status == kNoError && source == kBFDataSourceHeadphones ? 1 : 0;
}

int BFMonitorEvent::bf_addDataSourceChangeListener()
{
    // A second call replaces the listener; otherwise the first one would stay installed with its
    // token overwritten.
    bf_removeDataSourceChangeListener();
    std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server)
        return kErrorServerUnavailable;
    th_updateDataSource();
    std::weak_ptr<BFMonitorEvent> weakEvent = weak_from_this();
    mDataSourceChangeListener = server->addListener([weakEvent](const ServerEvent &event) {
        const std::shared_ptr<BFMonitorEvent> self = weakEvent.lock();
        if (!self || event.kind != ServerEvent::Kind::SinkPortChanged ||
            deviceIdForSink(event.index) != self->mDeviceId)
            return;
        // Refreshed before the handler runs, so the handler already sees the new dataSourceType.
        self->th_updateDataSource();
        if (self->mEventType == kBFDataSourceChanged && self->mMonitorBlock)
            self->mMonitorBlock(kBFDataSourceChanged, self->mDeviceId);
    });
    mListenerServer = std::move(server);
    return kNoError;
}

int BFMonitorEvent::bf_removeDataSourceChangeListener()
{
    if (!mListenerServer)
        return kNoError;
    mListenerServer->removeListener(mDataSourceChangeListener);
    mListenerServer.reset();
    mDataSourceChangeListener = 0;
    return kNoError;
}
