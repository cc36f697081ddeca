/*
 * Keeps one list per device type, filled from the device monitor when the singleton is first asked
 * for and then edited entry by entry as the monitor signals devices coming and going. Lookups turn
 * the type number into a list through listForType and then search it by index or unique id, so an
 * unknown type ends as a count of 0, kNotFound or an empty result. The connect and disconnect
 * handlers change the list before they post, so an observer that queries it from the notification
 * sees the new state.
 */
#include "Capture/RKExtDeviceList.h"

#include "Platform/Foundation/NotificationCenter.h"

namespace {

// Any type but audio comes out as video, so callers have to sort out phones and unknown types
// before they ask.
platform::CaptureMediaType mediaTypeFor(int type)
{
    return type == RKExtDeviceList::kAudioType ? platform::CaptureMediaType::Audio
                                               : platform::CaptureMediaType::Video;
}

} // namespace

RKExtDeviceList *RKExtDeviceList::externalDeviceList()
{
    // Built on the first call and never deleted, so the pointer and the monitor connections last
    // until the process ends.
    static RKExtDeviceList *list = new RKExtDeviceList();
    return list;
}

RKExtDeviceList::RKExtDeviceList()
{
    loadDevicesOfType(kAudioType);
    loadDevicesOfType(kCameraType);
    loadDevicesOfType(kiOSType);
    // Connected after the first load: a handler then finds filled lists, and its duplicate check
    // covers a device the load already picked up.
    auto &monitor = platform::CaptureDeviceMonitor::shared();
    connect(&monitor, &platform::CaptureDeviceMonitor::deviceConnected, this,
            &RKExtDeviceList::deviceDidConnected);
    connect(&monitor, &platform::CaptureDeviceMonitor::deviceDisconnected, this,
            &RKExtDeviceList::deviceDidDisconnected);
}

QList<RKCaptureDevice> *RKExtDeviceList::listForType(int type)
{
    switch (type) {
    case kAudioType:
        return &audioDevices;
    case kCameraType:
        return &cameraVideoDevices;
    case kiOSType:
        return &iOSVideoDevices;
    default:
        return nullptr;
    }
}

const QList<RKCaptureDevice> *RKExtDeviceList::listForType(int type) const
{
    // Shares the switch above; the cast is harmless because the result goes back to const before a
    // caller gets it.
    return const_cast<RKExtDeviceList *>(this)->listForType(type);
}

void RKExtDeviceList::loadDevicesOfType(int type)
{
    // Replaces the whole list and posts nothing; only the two handlers below announce changes.
    QList<RKCaptureDevice> *list = listForType(type);
    if (!list)
        return;
    // No phone offers its screen as a capture device here.
    *list = type == kiOSType ? QList<RKCaptureDevice>()
                             : platform::CaptureDeviceMonitor::shared().devices(mediaTypeFor(type));
}

int RKExtDeviceList::deviceCountForType(int type) const
{
    const QList<RKCaptureDevice> *list = listForType(type);
    return list ? int(list->size()) : 0;
}

std::optional<RKCaptureDevice> RKExtDeviceList::deviceAtIndex(qsizetype index, int type) const
{
    const QList<RKCaptureDevice> *list = listForType(type);
    // QList::at requires a valid index, so the range is checked here for the name and id lookups
    // too: with two devices, 0 and 1 answer, while -1 and 2 give nullopt.
    if (!list || index < 0 || index >= list->size())
        return std::nullopt;
    return list->at(index);
}

QString RKExtDeviceList::deviceNameAtIndex(qsizetype index, int type) const
{
    const auto device = deviceAtIndex(index, type);
    return device ? device->name : QString();
}

QString RKExtDeviceList::deviceIdAtIndex(qsizetype index, int type) const
{
    const auto device = deviceAtIndex(index, type);
    return device ? device->uniqueId : QString();
}

std::optional<RKCaptureDevice> RKExtDeviceList::deviceWithId(const QString &uniqueId, int type) const
{
    const qsizetype index = indexOfDeviceWithId(uniqueId, type);
    return index == kNotFound ? std::nullopt : deviceAtIndex(index, type);
}

qsizetype RKExtDeviceList::indexOfDeviceWithId(const QString &uniqueId, int type) const
{
    const QList<RKCaptureDevice> *list = listForType(type);
    if (!list)
        return kNotFound;
    for (qsizetype i = 0; i < list->size(); ++i)
        if (list->at(i).uniqueId == uniqueId)
            return i;
    return kNotFound;
}

bool RKExtDeviceList::isDevice(const QString &uniqueId, int type) const
{
    return deviceWithId(uniqueId, type).has_value();
}

QString RKExtDeviceList::defaultDeviceIdOfType(int type) const
{
    // The monitor is asked only about audio and video, so the first listed phone, if there is one,
    // stands as the default.
    if (type == kiOSType)
        return deviceIdAtIndex(0, kiOSType).isEmpty() ? QString() : deviceIdAtIndex(0, kiOSType);
    if (type != kAudioType && type != kCameraType)
        return {};
    return platform::CaptureDeviceMonitor::shared().defaultDeviceId(mediaTypeFor(type));
}

void RKExtDeviceList::deviceDidConnected(const RKCaptureDevice &device)
{
    auto &center = platform::NotificationCenter::defaultCenter();
    if (device.mediaType == platform::CaptureMediaType::Audio) {
        // A device reported again (a rescan that raced its plug-in) is listed once.
        if (!isDevice(device.uniqueId, kAudioType))
            audioDevices.append(device);
        // Posted even when the device was already listed, so observers must cope with hearing of
        // the same id twice.
        center.post(kMicrophoneConnectionNotification, this, {{kMicrophoneDeviceId, device.uniqueId}});
        return;
    }
    if (!isDevice(device.uniqueId, kCameraType))
        cameraVideoDevices.append(device);
    center.post(kWebCamConnectionNotification, this,
                {{kWebCamDeviceId, device.uniqueId}, {kWebCamDeviceType, kCameraType}});
}

void RKExtDeviceList::deviceDidDisconnected(const RKCaptureDevice &device)
{
    auto &center = platform::NotificationCenter::defaultCenter();
    const bool audio = device.mediaType == platform::CaptureMediaType::Audio;
    const int type = audio ? kAudioType : kCameraType;
    // Matched by unique id alone, so other details of the reported device may differ from the
    // stored entry. An id that is not listed changes nothing, but the notification still goes out.
    const qsizetype index = indexOfDeviceWithId(device.uniqueId, type);
    if (index != kNotFound)
        listForType(type)->removeAt(index);
    if (audio)
        center.post(kMicrophoneDisconnectionNotification, this, {{kMicrophoneDeviceId, device.uniqueId}});
    else
        center.post(kWebCamDisconnectionNotification, this,
                    {{kWebCamDeviceId, device.uniqueId}, {kWebCamDeviceType, kCameraType}});
}
