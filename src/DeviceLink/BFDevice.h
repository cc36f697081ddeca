#pragma once

#include <QHostAddress>
#include <QString>
#include <memory>

// A device of the link: the computer itself or a peer, known by its peer id (its display name).
class BFDevice {
public:
    BFDevice(QString peerID, QString version) : mVersion(std::move(version)), mPeerID(std::move(peerID)) {}
    virtual ~BFDevice() = default;

    const QString &peerID() const { return mPeerID; }
    void setPeerID(const QString &peerID) { mPeerID = peerID; }
    const QString &version() const { return mVersion; }
    QString displayName() const { return mPeerID; }
    // The name the device is advertised under (the computer itself after publishing, a browsed peer).
    const QString &serviceName() const { return mServiceName; }
    void setServiceName(const QString &name) { mServiceName = name; }
    qint32 port() const { return mPort; }
    void setPort(qint32 port) { mPort = port; }
    const QHostAddress &address() const { return mAddress; }
    void setAddress(const QHostAddress &address) { mAddress = address; }

    bool isEqual(const BFDevice *other) const { return other && other->displayName() == displayName(); }
    QString description() const { return QStringLiteral("Device %1").arg(mPeerID); }

private:
    qint32 mPort = 0;
    QHostAddress mAddress;
    QString mServiceName;
    QString mVersion;
    QString mPeerID;
};

enum BFDeviceState : quint64 {
    BFDeviceStateIdle = 0,
    BFDeviceStateInvited = 1,
    BFDeviceStateRefused = 2,
    BFDeviceStateConnected = 3,
};

// A peer seen on the network or connected to this computer.
class BFRemoteDevice : public BFDevice {
public:
    using BFDevice::BFDevice;

    BFDeviceState deviceState() const { return mDeviceState; }
    void setDeviceState(BFDeviceState state) { mDeviceState = state; }
    const QString &supportedVersion() const { return mSupportedVersion; }
    void setSupportedVersion(const QString &version) { mSupportedVersion = version; }

private:
    BFDeviceState mDeviceState = BFDeviceStateIdle;
    QString mSupportedVersion;
};
