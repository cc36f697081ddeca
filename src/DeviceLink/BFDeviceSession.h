/*
 * Declares one end of a connection, the delegate that hears of its progress and the notifications
 * posted when a peer connects or leaves. The session is privately the delegate of its own sender
 * and receiver, so their reports pass through it before the owner sees them. An advertiser session
 * needs setSocket(), a connected device, a receiver and a sender before sendAcceptInfo(); a
 * browser session sets these up itself in inviteDevice(). Either is ended with disconnect() and
 * can then be used again.
 */
#pragma once

#include "DeviceLink/BFDevice.h"
#include "DeviceLink/BFDeviceLinkConstants.h"
#include "DeviceLink/BFPacketReciever.h"
#include "DeviceLink/BFPacketSender.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

#include <QTcpSocket>
class BFDeviceStore;

// Two notification names, each followed by the key under which its data holds the peer id.
inline const QString kDeviceSessionDidConnectDevice = QStringLiteral("DeviceSessionDidConnectDevice");
inline const QString kDeviceSessionConnectedDevice = QStringLiteral("DeviceSessionConnectedDevice");
inline const QString kDeviceSessionDidDisconnectDevice = QStringLiteral("DeviceSessionDidDisconnectDevice");
inline const QString kDeviceSessionDisconnectedDevice = QStringLiteral("DeviceSessionDisconnectedDevice");

// The owner's view of a session. A lost connection and a declined invitation must be handled; the
// other reports have empty defaults.
class BFDeviceSessionDelegate {
public:
    virtual ~BFDeviceSessionDelegate() = default;
    // The device can be null: the advertiser's side reports each disconnect() call, even one
    // without a peer.
    virtual void didDisconnectDevice(const std::shared_ptr<BFRemoteDevice> &device) = 0;
    virtual void didDeclineInviteForDevice(const std::shared_ptr<BFRemoteDevice> &device) = 0;
    // Comes on the inviting side when the peer accepts; didConnectDevice is its counterpart on the
    // side that accepts.
    virtual void didAcceptInviteForDevice(const std::shared_ptr<BFRemoteDevice> &) {}
    virtual void didConnectDevice(const std::shared_ptr<BFRemoteDevice> &) {}
    virtual void didDropDelayedMessage() {}
    virtual void didQueuePackets() {}
    virtual void willInitiateDownloadingFile() {}
    virtual void didFinishedDownloadingFileAtPath(const QString &) {}
    virtual void didAbandonFileAtPath(const QString &) {}
    virtual void didReceivePacket(const BFPacket &) {}
    virtual void didFinishedSendingPacket() {}
    virtual void didFinishedSendingFile() {}
    virtual void didFinishedSendingDiconnectInfo() {}
    // The session does not disconnect by itself after this.
    virtual void didTimedOutInviteRequestForRemoteDevice(const std::shared_ptr<BFRemoteDevice> &) {}
};

// One connection of the link with its sender and receiver and the peer at its other end. The same class
// serves the computer, which is handed accepted connections, and the phone's side, which connects itself.
// Nothing the peer sends reaches the owner before the invitation is accepted.
class BFDeviceSession : public QObject, private BFPacketSenderDelegate, private BFPacketRecieverDelegate {
    Q_OBJECT

public:
    BFDeviceSession(std::shared_ptr<BFDevice> device, BFSessionType sessionType);
    ~BFDeviceSession() override;

    BFSessionType sessionType() const { return mSessionType; }
    // Not owned: it must outlive the session or be set to null first.
    void setDelegate(BFDeviceSessionDelegate *delegate) { mDelegate = delegate; }
    void setDeviceStore(std::shared_ptr<BFDeviceStore> store) { mDeviceStore = std::move(store); }
    const std::shared_ptr<BFDeviceStore> &deviceStore() const { return mDeviceStore; }
    const std::shared_ptr<BFDevice> &device() const { return mDevice; }

    const std::shared_ptr<BFRemoteDevice> &connectedDevice() const { return mConnectedDevice; }
    // Call before sendAcceptInfo(true), which otherwise sends the answer but marks nobody as
    // connected.
    void setConnectedDevice(std::shared_ptr<BFRemoteDevice> device) { mConnectedDevice = std::move(device); }
    // Null when there was no invitation or the device has since been destroyed; keep the returned
    // pointer while using it.
    std::shared_ptr<BFRemoteDevice> recentlyInvitedDevice() const { return mRecentlyInvitedDevice.lock(); }
    void setRecentlyInvitedDevice(const std::shared_ptr<BFRemoteDevice> &device)
    {
        // Stores a weak reference, so this call alone does not keep the device alive.
        mRecentlyInvitedDevice = device;
    }
    bool isAutoConnected() const { return mIsAutoConnected; }
    void setIsAutoConnected(bool automatic) { mIsAutoConnected = automatic; }
    // True once any answer has arrived, a refusal included; inviteDevice() sets it back to false.
    bool isRecievedInviteAcceptInfo() const { return mIsRecievedInviteAcceptInfo; }

    // The connection; the session owns it from here on.
    void setSocket(QTcpSocket *socket);
    // Null before a connection is set and after it is dropped.
    QTcpSocket *socket() const { return mSocket; }
    void createPacketReceiverForPeer(const QString &peerId);
    // The two flags switch a behaviour on in the new sender; false leaves the sender's own
    // default.
    void createPacketSenderForDevice(const BFRemoteDevice &device, bool shouldDropDelayedMessages,
                                     bool requiresNetworkMonitoring);
    BFPacketSender *packetSender() const { return mPacketSender.get(); }
    BFPacketReciever *packetReciever() const { return mPacketReciever.get(); }

    void sendPacket(const BFPacket &packet, BFPacketSender::ProgressBlock progress = {});
    // False when there is no sender or the sender turns the file down.
    bool sendFileAtPath(const QString &path, BFPacketSender::ProgressBlock progress = {});
    // This and the download path go to the current receiver and are lost without one. Each
    // connection gets a new receiver, so set them after it has been created.
    void setDownloadProgressBlock(BFPacketReciever::ProgressBlock block);
    void setFileDownloadPath(const QString &path);

    void sendAcceptInfo(bool accept);
    void sendContextInfo();
    void sendDisconnectInfo();
    // The phone's side: connects to the device's address and port, sends the context line and waits for
    // the answer for the time given.
    bool inviteDevice(const std::shared_ptr<BFRemoteDevice> &device, double timeOut);
    // Hides QObject::disconnect, so removing signal connections from a session needs the qualified
    // name.
    void disconnect();

    // Judged by the peer's device state, so an open socket still awaiting an answer does not count
    // as connected.
    bool isConnected() const;
    // Messages of the current peer dropped because they came before the answer.
    int messagesDroppedBeforeAnswer() const { return mMessagesDroppedBeforeAnswer; }
    // Empty unless connected.
    QString connectedClientName() const;
    QString description() const;

private:
    std::shared_ptr<BFRemoteDevice> sessionDevice() const;
    bool openStreams(const BFRemoteDevice &device);
    // Ends the connection from the event loop, provided the reporter is still the current sender
    // or receiver.
    void endLater(const QObject *reporter);
    void dropConnection();

    // BFPacketSenderDelegate
    void didDropConsiderableAmountOfPackets(BFPacketSender *) override;
    void didQueuePackets(BFPacketSender *) override;
    void streamEndOccured(BFPacketSender *sender) override;
    void didFinishedSendingPacket() override;
    void didFinishedSendingFile() override;
    void didFinishedSendingDiconnectInfo() override;
    // BFPacketRecieverDelegate
    void didRecievePacket(const BFPacket &packet, BFPacketReciever *reciever) override;
    void didFinishedDownloadingFileAtPath(const QString &path) override;
    void willInitiateDownloadingFile(BFPacketReciever *reciever) override;
    void didAbandonFileAtPath(const QString &path) override;
    void streamEndOccured(BFPacketReciever *reciever) override;
    void didRecievedAcceptInfo(bool accepted) override;
    void didRecievedDisconnectInfo(BFPacketReciever *reciever) override;

    bool mIsAutoConnected = false;
    bool mIsRecievedInviteAcceptInfo = false;
    // Fixed at construction; it decides which device counts as the peer and how disconnect()
    // proceeds.
    BFSessionType mSessionType;
    std::shared_ptr<BFDeviceStore> mDeviceStore;
    BFDeviceSessionDelegate *mDelegate = nullptr;
    // Weak, so that an invitation does not prolong the life of a device others have dropped;
    // mInvitedDeviceHold does so where it is wanted.
    std::weak_ptr<BFRemoteDevice> mRecentlyInvitedDevice;
    std::shared_ptr<BFRemoteDevice> mInvitedDeviceHold; // the phone's side keeps its invited device
    std::shared_ptr<BFRemoteDevice> mConnectedDevice;
    std::shared_ptr<BFDevice> mDevice;
    // Sender and receiver use the socket without the session's help, so dropConnection() stops
    // both before aborting it.
    std::unique_ptr<BFPacketSender> mPacketSender;
    std::unique_ptr<BFPacketReciever> mPacketReciever;
    // Owned through the QObject parent; the pointer clears itself if the socket is deleted.
    QPointer<QTcpSocket> mSocket;
    // Set back to 0 by setSocket().
    int mMessagesDroppedBeforeAnswer = 0;
    double mInviteTimeOut = 0;
    // Runs from inviteDevice() until an answer or disconnect().
    QTimer mInviteTimer;
};
