/*
 * Keeps a list of peer IDs in memory and mirrors it to the user settings as an archived string
 * list. The constructor loads it; adding, removing or clearing changes mDevices first, then saves
 * it, then rebuilds mStoredDevices, the objects handed out by index. That sequence keeps both
 * lists on the same peers in the same order.
 */
#include "DeviceLink/BFDeviceStore.h"

#include "DeviceLink/BFDeviceLinkLogging.h"
#include "Platform/Foundation/KeyedArchive.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QVariant>

BFDeviceStore::BFDeviceStore()
{
    const QByteArray stored = platform::UserDefaults::standardUserDefaults().dataForKey(kConnectedDevices);
    if (!stored.isEmpty()) {
        platform::Error error;
        // Unreadable data leaves the list empty and is only logged; the stored bytes stay until
        // the next save replaces them.
        if (const auto devices = platform::KeyedArchive::stringListFromArchive(stored, &error))
            mDevices = *devices;
        else
            qCWarning(lcDeviceLink) << "the remembered devices cannot be read:"
                                    << error.localizedDescription();
    }
    th_updateStoredDeviceList();
}

void BFDeviceStore::addDevice(const BFDevice &device)
{
    // Removing first keeps the ID unique and moves a known peer to the front: adding C to [A, B,
    // C] gives [C, A, B].
    mDevices.removeAll(device.peerID());
    mDevices.prepend(device.peerID());
    platform::NotificationCenter::defaultCenter().post(kDeviceStoreDidAddDevice, this,
                                                       {{kDeviceStoreAddedDevice, device.peerID()}});
    th_saveDeviceList();
    th_updateStoredDeviceList();
}

void BFDeviceStore::removeDevice(const BFDevice &device)
{
    mDevices.removeAll(device.peerID());
    platform::NotificationCenter::defaultCenter().post(kDeviceStoreDidRemoveDevice, this,
                                                       {{kDeviceStoreRemovedDevice, device.peerID()}});
    th_saveDeviceList();
    th_updateStoredDeviceList();
}

bool BFDeviceStore::containsDevice(const BFDevice &device) const
{
    return mDevices.contains(device.peerID());
}

qsizetype BFDeviceStore::indexOfDevice(const BFDevice &device) const
{
    // Gives -1 for an unknown peer, which deviceAtIndex answers with a null pointer.
    return mDevices.indexOf(device.peerID());
}

std::shared_ptr<BFDevice> BFDeviceStore::deviceAtIndex(qsizetype index) const
{
    return index >= 0 && index < mStoredDevices.size() ? mStoredDevices.at(index) : nullptr;
}

void BFDeviceStore::cleanupAllDevices()
{
    mDevices.clear();
    th_saveDeviceList();
    th_updateStoredDeviceList();
}

void BFDeviceStore::th_saveDeviceList()
{
    auto &defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(platform::KeyedArchive::archivedStringList(mDevices), kConnectedDevices);
    platform::Error error;
    if (!defaults.synchronize(&error))
        qCWarning(lcDeviceLink) << "the remembered devices were not saved:" << error.localizedDescription();
}

void BFDeviceStore::th_updateStoredDeviceList()
{
    mStoredDevices.clear();
    // New objects are made on each rebuild, so a pointer handed out earlier stays valid but is no
    // longer the one in the list.
    for (const QString &peer : mDevices)
        mStoredDevices.append(std::make_shared<BFDevice>(peer, QString()));
}
