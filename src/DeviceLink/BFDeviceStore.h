/*
 * Declares the store of accepted peers together with the settings key and the notification names
 * and keys it uses. mDevices is what gets saved; mStoredDevices is derived from it after each
 * change.
 */
#pragma once

#include "DeviceLink/BFDevice.h"

#include <QList>
#include <QStringList>
#include <memory>

// Changing this text makes lists saved under the old key unreachable.
inline const QString kConnectedDevices = QStringLiteral("ConnectedDevices");
inline const QString kDeviceStoreDidAddDevice = QStringLiteral("DeviceStoreDidAddDevice");
inline const QString kDeviceStoreAddedDevice = QStringLiteral("DeviceStoreAddedDevice");
inline const QString kDeviceStoreDidRemoveDevice = QStringLiteral("DeviceStoreDidRemoveDevice");
inline const QString kDeviceStoreRemovedDevice = QStringLiteral("DeviceStoreRemovedDevice");

// The peers the person accepted, most recent first, kept in the settings across launches.
class BFDeviceStore {
public:
    BFDeviceStore();

    void addDevice(const BFDevice &device);
    void removeDevice(const BFDevice &device);
    bool containsDevice(const BFDevice &device) const;
    qsizetype indexOfDevice(const BFDevice &device) const;
    std::shared_ptr<BFDevice> deviceAtIndex(qsizetype index) const;
    // Refers to the live list, which addDevice, removeDevice and cleanupAllDevices rebuild; copy
    // it before changing the store in a loop.
    const QList<std::shared_ptr<BFDevice>> &storedDevices() const { return mStoredDevices; }
    const QStringList &devices() const { return mDevices; }
    void cleanupAllDevices();

private:
    void th_saveDeviceList();
    void th_updateStoredDeviceList();

    QStringList mDevices;
    QList<std::shared_ptr<BFDevice>> mStoredDevices;
};
