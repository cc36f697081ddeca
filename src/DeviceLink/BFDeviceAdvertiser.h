/*
 * Declares the advertiser that announces this computer to peers, and the interface through which
 * it reports back. The owner sets the delegate, the device store and the accept options, then
 * starts advertising; results and invites come later as delegate calls. An invite that is not
 * accepted automatically waits in the session until the owner accepts or rejects it.
 */
#pragma once

#include "DeviceLink/BFDevice.h"
#include "DeviceLink/BFSocket.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Network/ServicePublisher.h"

#include <QObject>
#include <memory>

class BFDeviceSession;
class BFDeviceStore;

inline const QString kDeviceAdvertisorErrorDomain = QStringLiteral("BFDeviceAdvertisorErrorDomain");
// Key under which errorWithCode() stores the localized message in the error's details.
inline const QString kDeviceAdvertiserErrorMessage = QStringLiteral("message");

// Held as a plain pointer and not owned, so it must outlive the advertiser or be reset with
// setDelegate(nullptr). The methods with empty bodies are optional to override.
class BFDeviceAdvertiserDelegate {
public:
    virtual ~BFDeviceAdvertiserDelegate() = default;
    virtual void didRecieveInviteFromDevice(const std::shared_ptr<BFRemoteDevice> &device) = 0;
    // Also called when invites are ignored, the session is busy or the peer has already left.
    virtual void didRecieveInviteFromIncompatibleDevice(const std::shared_ptr<BFRemoteDevice> &device) = 0;
    virtual void didFailAdvertisingWithError(const platform::Error &error) = 0;
    virtual void didSucceededAdvertisingDevice(const std::shared_ptr<BFDevice> &device) = 0;
    virtual void didIntitiateAutoConnectWithDevice(const std::shared_ptr<BFRemoteDevice> &) {}
    virtual void forcedInviteAcceptOnDevice(const std::shared_ptr<BFRemoteDevice> &) {}
    virtual void didFailedToAcceptInvite() {}
    virtual void didStopAdvertising() {}
};

// Publishes the computer on the local network, takes each new connection, reads the peer's opening line
// without ever waiting on it, refuses peers it must not talk to and hands the rest to the session, where
// they wait for the person's answer.
class BFDeviceAdvertiser : public QObject, private BFSocketDelegate {
    Q_OBJECT

public:
    BFDeviceAdvertiser(std::shared_ptr<BFDevice> device, QString serviceType, BFDeviceSession *deviceSession);
    ~BFDeviceAdvertiser() override;

    void startAdvertising();
    void stopAdvertising();
    void acceptInvite();
    void rejectInvite();
    // Connections are still taken and their opening line read; the peer is then refused and
    // reported to the delegate.
    void ignoreInvites() { mIgnoreInvite = true; }
    void listenInvites() { mIgnoreInvite = false; }
    // Stays on for the life of the object, as no method here turns it off.
    void forceAutoAccept() { mForceAccept = true; }
    const std::shared_ptr<BFDevice> &advertisedDevice() const { return mDevice; }

    void setDelegate(BFDeviceAdvertiserDelegate *delegate) { mDelegate = delegate; }
    void setDeviceStore(std::shared_ptr<BFDeviceStore> store) { mDeviceStore = std::move(store); }
    bool shouldAutoAccept() const { return mShouldAutoAccept; }
    // Takes effect only together with a store that contains the device; other peers still wait for
    // an answer.
    void setShouldAutoAccept(bool autoAccept) { mShouldAutoAccept = autoAccept; }
    bool shouldAcceptInviteWhileConnected() const { return mShouldAcceptInviteWhileConnected; }
    void setShouldAcceptInviteWhileConnected(bool accept) { mShouldAcceptInviteWhileConnected = accept; }
    bool isPublished() const { return mIsPublished; }
    // The bound port, 0 before listening.
    quint16 port() const;
    // Where the socket listens: every IPv4 interface unless a caller narrows it (tests keep to loopback).
    void setListenAddress(const QHostAddress &address) { mListenAddress = address; }
    // Applies from the next connection on; a read under way keeps the limits it began with.
    void setContextInfoLimits(int timeOutMs, qsizetype maximumLength);

    static platform::Error errorWithCode(qint64 code);

private:
    void socketDidAcceptNewSocket(BFSocket *socket, QTcpSocket *connection) override;
    void contextInfoRead(QTcpSocket *connection, const std::optional<QByteArray> &line);
    void publishFailed(platform::ServicePublisher::Failure failure, const QString &detail);
    void fail(qint64 code);

    bool mShouldAutoAccept = false;
    bool mShouldAcceptInviteWhileConnected = false;
    bool mIgnoreInvite = false;
    bool mForceAccept = false;
    // Follows the publisher's signals, so it is still false between startAdvertising() and the
    // published name.
    bool mIsPublished = false;
    bool mIsListeningForPeerDetails = false;
    BFDeviceAdvertiserDelegate *mDelegate = nullptr;
    std::shared_ptr<BFDeviceStore> mDeviceStore;
    // Shared with the caller, who sees its service name and peer id change once publishing
    // succeeds.
    std::shared_ptr<BFDevice> mDevice;
    std::unique_ptr<platform::ServicePublisher> mAdvertiser;
    QString mServiceType;
    // Owned elsewhere; it turns null when the session is destroyed, so it is tested before use.
    QPointer<BFDeviceSession> mDeviceSession;
    std::unique_ptr<BFSocket> mSocket;
    QHostAddress mListenAddress = QHostAddress::AnyIPv4;
    int mContextInfoTimeOutMs;
    qsizetype mMaxContextInfoLength;
};
