/*
 * Runs one connection from invitation or acceptance to its end. The inviting side opens a socket,
 * creates receiver and sender, sends its context line and waits for the answer under a timer; the
 * accepting side is given a socket and a device and answers with sendAcceptInfo(). The state of
 * the peer's device, not that of the socket, decides whether the session counts as connected and
 * whether messages are let through. Reports from sender and receiver that end the connection are
 * queued, so that neither is torn down inside its own call.
 */
#include "DeviceLink/BFDeviceSession.h"

#include "DeviceLink/BFDeviceLinkLogging.h"
#include "DeviceLink/BFDeviceStore.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QTcpSocket>
#include <QVariant>

BFDeviceSession::BFDeviceSession(std::shared_ptr<BFDevice> device, BFSessionType sessionType)
    : mSessionType(sessionType), mDevice(std::move(device))
{
    mInviteTimer.setSingleShot(true);
    // The timeout is reported and nothing more: the socket stays open until the owner calls
    // disconnect(). The device passed on may be null if nobody holds it any longer.
    connect(&mInviteTimer, &QTimer::timeout, this, [this] {
        if (!mIsRecievedInviteAcceptInfo && mDelegate)
            mDelegate->didTimedOutInviteRequestForRemoteDevice(recentlyInvitedDevice());
    });
}

BFDeviceSession::~BFDeviceSession()
{
    // Cleared first so that the teardown makes no calls into an owner that may itself be going
    // away.
    mDelegate = nullptr;
    dropConnection();
}

// Takes over a connection and starts the count of dropped messages afresh for the new peer.
// Handing in the current socket again keeps it; null leaves the session without one.
void BFDeviceSession::setSocket(QTcpSocket *socket)
{
    mMessagesDroppedBeforeAnswer = 0;
    // Deleted later rather than at once, because one of its own signals may still be on the stack.
    if (mSocket && mSocket != socket)
        mSocket->deleteLater();
    mSocket = socket;
    if (socket)
        socket->setParent(this);
}

// Needs the socket to be set already. A receiver from before is destroyed here.
void BFDeviceSession::createPacketReceiverForPeer(const QString &peerId)
{
    mPacketReciever = std::make_unique<BFPacketReciever>(mSocket, peerId);
    // Set before receiving starts, so that the first report has somewhere to go.
    mPacketReciever->setDelegate(this);
    mPacketReciever->startRecievingData();
}

void BFDeviceSession::createPacketSenderForDevice(const BFRemoteDevice &device,
                                                  bool shouldDropDelayedMessages,
                                                  bool requiresNetworkMonitoring)
{
    // Connects by itself when there is no socket. On the advertiser's side openStreams() refuses,
    // so a socket must have been handed in or no sender is created.
    if (!mSocket && !openStreams(device))
        return;
    mPacketSender = std::make_unique<BFPacketSender>(mSocket, device.peerID());
    mPacketSender->setDelegate(this);
    if (shouldDropDelayedMessages)
        mPacketSender->setShouldDropDelayedMessages(true);
    if (requiresNetworkMonitoring)
        mPacketSender->setShouldMonitorNetwork(true);
}

// Opens the connection from the browser's side. A device without an address, or with a port
// outside 1 to 65535, is turned down before a socket is made; the range test also keeps the cast
// to 16 bits from changing the port.
bool BFDeviceSession::openStreams(const BFRemoteDevice &device)
{
    if (mSessionType != BFSessionTypeBrowser || device.address().isNull() || device.port() <= 0 ||
        device.port() > 0xFFFF)
        return false;
    auto *socket = new QTcpSocket(this);
    // Returns at once, so true below means that the attempt has begun, not that the peer was
    // reached.
    socket->connectToHost(device.address(), quint16(device.port()));
    setSocket(socket);
    return true;
}

// Without a sender the packet is dropped silently and the progress block is not called.
void BFDeviceSession::sendPacket(const BFPacket &packet, BFPacketSender::ProgressBlock progress)
{
    if (mPacketSender)
        mPacketSender->sendPacket(packet, std::move(progress));
}

bool BFDeviceSession::sendFileAtPath(const QString &path, BFPacketSender::ProgressBlock progress)
{
    return mPacketSender && mPacketSender->sendFileAtPath(path, std::move(progress));
}

void BFDeviceSession::setDownloadProgressBlock(BFPacketReciever::ProgressBlock block)
{
    if (mPacketReciever)
        mPacketReciever->setDownloadProgressBlock(std::move(block));
}

void BFDeviceSession::setFileDownloadPath(const QString &path)
{
    if (mPacketReciever)
        mPacketReciever->setFileDownloadPath(path);
}

// Answers an invitation. A refusal just sends the message and leaves the connection open; an
// acceptance also marks, stores and announces the device, which setConnectedDevice() must have
// supplied.
void BFDeviceSession::sendAcceptInfo(bool accept)
{
    sendPacket(
        BFPacket(BFPacketTypeAcceptInfo, (accept ? kConnectionAccepted : kConnectionRejected).toUtf8()));
    if (!accept || !mConnectedDevice)
        return;
    // From here on isConnected() is true and didRecievePacket() lets the peer's messages through,
    // so this comes before the owner is told.
    mConnectedDevice->setDeviceState(BFDeviceStateConnected);
    if (mDeviceStore)
        mDeviceStore->addDevice(*mConnectedDevice);
    // The delegate may call disconnect(), which resets mConnectedDevice; this copy keeps the
    // device for the notification below.
    const std::shared_ptr<BFRemoteDevice> device = mConnectedDevice;
    if (mDelegate)
        mDelegate->didConnectDevice(device);
    platform::NotificationCenter::defaultCenter().post(kDeviceSessionDidConnectDevice, device.get(),
                                                       {{kDeviceSessionConnectedDevice, device->peerID()}});
}

// Opens the exchange on the inviting side and moves the invited device to the invited state, which
// stops the browser from inviting it a second time.
void BFDeviceSession::sendContextInfo()
{
    if (!mDevice)
        return;
    sendPacket(BFPacket(BFPacketTypeContextInfo,
                        BFDeviceLink::contextInfoLine(mDevice->version(), mDevice->peerID())));
    if (const auto invited = recentlyInvitedDevice())
        invited->setDeviceState(BFDeviceStateInvited);
}

void BFDeviceSession::sendDisconnectInfo()
{
    sendPacket(BFPacket(BFPacketTypeDisconnectInfo, kDisconnectInfo.toUtf8()));
}

bool BFDeviceSession::inviteDevice(const std::shared_ptr<BFRemoteDevice> &device, double timeOut)
{
    // Tried before anything else changes, so a device that cannot be connected to leaves the
    // former invitation and its timer as they were.
    if (!device || !openStreams(*device))
        return false;
    mIsRecievedInviteAcceptInfo = false;
    mInviteTimeOut = timeOut;
    mRecentlyInvitedDevice = device;
    // mRecentlyInvitedDevice is a weak reference; without this hold the device could vanish once
    // the browser drops it from its list.
    mInvitedDeviceHold = device;
    // Seconds to milliseconds: 60.0 becomes 60000.
    mInviteTimer.start(int(timeOut * 1000.0));
    createPacketReceiverForPeer(device->peerID());
    createPacketSenderForDevice(*device, false, true);
    // Last, as it needs the sender made just above; without one the line would be dropped.
    sendContextInfo();
    return true;
}

// The peer that counts for this session: the one invited on the browser's side, the one accepted
// on the advertiser's.
std::shared_ptr<BFRemoteDevice> BFDeviceSession::sessionDevice() const
{
    return mSessionType == BFSessionTypeBrowser ? recentlyInvitedDevice() : mConnectedDevice;
}

bool BFDeviceSession::isConnected() const
{
    const auto device = sessionDevice();
    return device && device->deviceState() == BFDeviceStateConnected;
}

QString BFDeviceSession::connectedClientName() const
{
    return isConnected() ? sessionDevice()->peerID() : QString();
}

QString BFDeviceSession::description() const
{
    return QStringLiteral("Session %1 for %2")
        .arg(QStringLiteral("0x%1").arg(quintptr(this), 0, 16), mDevice ? mDevice->description() : QString());
}

// Takes down sender, receiver and socket without touching device states or telling anyone; that is
// left to disconnect(). Works with whichever parts exist.
void BFDeviceSession::dropConnection()
{
    // The sender and receiver may be the ones reporting: they go once their call has returned.
    if (mPacketSender) {
        mPacketSender->stopStreaming();
        // release() takes the object from the unique_ptr, which would otherwise delete it on the
        // spot.
        mPacketSender.release()->deleteLater();
    }
    if (mPacketReciever) {
        mPacketReciever->stopStreaming();
        mPacketReciever.release()->deleteLater();
    }
    if (mSocket) {
        // Cuts the socket's signals to this session, so that the abort below does not come back as
        // an event.
        mSocket->disconnect(this);
        // Closes at once and discards unsent data, so a farewell has to be sent before the
        // connection is dropped.
        mSocket->abort();
        mSocket->deleteLater();
    }
    // The socket lives until the event loop deletes it; clearing the pointer now lets the next
    // connection start without it.
    mSocket = nullptr;
}

// Ends the session's connection and forgets its peer. The advertiser's side drops the connection
// first and then reports; the browser's side reports first, and just for a device that was
// connected.
void BFDeviceSession::disconnect()
{
    if (mSessionType == BFSessionTypeAdvertiser) {
        // Copied before the members are reset, as the reports below still need the device.
        const std::shared_ptr<BFRemoteDevice> device = mConnectedDevice;
        dropConnection();
        mConnectedDevice.reset();
        mRecentlyInvitedDevice.reset();
        // A refused device keeps that state, so the refusal remains visible afterwards.
        if (device && device->deviceState() != BFDeviceStateRefused)
            device->setDeviceState(BFDeviceStateIdle);
        if (mDelegate)
            mDelegate->didDisconnectDevice(device);
        if (device)
            platform::NotificationCenter::defaultCenter().post(
                kDeviceSessionDidDisconnectDevice, device.get(),
                {{kDeviceSessionDisconnectedDevice, device->peerID()}});
        return;
    }
    const std::shared_ptr<BFRemoteDevice> device = recentlyInvitedDevice();
    // An invitation that was not accepted ends without a report, and the device keeps its state.
    if (device && device->deviceState() == BFDeviceStateConnected) {
        if (mDelegate)
            mDelegate->didDisconnectDevice(device);
        // Posted with the session as its object, where the advertiser's side posts the device;
        // observers that filter by object must allow for this.
        platform::NotificationCenter::defaultCenter().post(
            kDeviceSessionDidDisconnectDevice, this, {{kDeviceSessionDisconnectedDevice, device->peerID()}});
        device->setDeviceState(BFDeviceStateIdle);
    }
    dropConnection();
    mConnectedDevice.reset();
    mRecentlyInvitedDevice.reset();
    mInvitedDeviceHold.reset();
    // Otherwise the timer could still report a timeout for an invitation that has ended.
    mInviteTimer.stop();
}

void BFDeviceSession::endLater(const QObject *reporter)
{
    // Two ends seen at once end the connection once, and a late report from a connection that has been
    // replaced leaves its successor alone.
    QPointer<const QObject> from(reporter);
    QMetaObject::invokeMethod(
        this,
        [this, from, reporter] {
            if (from && (reporter == mPacketSender.get() || reporter == mPacketReciever.get()))
                disconnect();
        },
        Qt::QueuedConnection);
}

void BFDeviceSession::didDropConsiderableAmountOfPackets(BFPacketSender *)
{
    if (mDelegate)
        mDelegate->didDropDelayedMessage();
}

void BFDeviceSession::didQueuePackets(BFPacketSender *)
{
    if (mDelegate)
        mDelegate->didQueuePackets();
}

void BFDeviceSession::streamEndOccured(BFPacketSender *sender)
{
    endLater(sender);
}

void BFDeviceSession::didFinishedSendingPacket()
{
    if (mDelegate)
        mDelegate->didFinishedSendingPacket();
}

void BFDeviceSession::didFinishedSendingFile()
{
    if (mDelegate)
        mDelegate->didFinishedSendingFile();
}

void BFDeviceSession::didFinishedSendingDiconnectInfo()
{
    if (mDelegate)
        mDelegate->didFinishedSendingDiconnectInfo();
}

// On the advertiser's side messages are dropped and counted until sendAcceptInfo(true) has marked
// the device connected. The browser's side passes each one on.
void BFDeviceSession::didRecievePacket(const BFPacket &packet, BFPacketReciever *)
{
    if (mSessionType == BFSessionTypeAdvertiser && !isConnected()) {
        qCInfo(lcDeviceLink) << "dropped a message of type" << packet.packetType()
                             << "that came before the answer";
        ++mMessagesDroppedBeforeAnswer;
        return;
    }
    if (mDelegate)
        mDelegate->didReceivePacket(packet);
}

void BFDeviceSession::willInitiateDownloadingFile(BFPacketReciever *)
{
    // Before the person has accepted the peer its file has no place: its bytes are read and dropped.
    if (mSessionType == BFSessionTypeAdvertiser && !isConnected())
        return;
    if (mDelegate)
        mDelegate->willInitiateDownloadingFile();
}

void BFDeviceSession::didFinishedDownloadingFileAtPath(const QString &path)
{
    if (mDelegate)
        mDelegate->didFinishedDownloadingFileAtPath(path);
}

void BFDeviceSession::didAbandonFileAtPath(const QString &path)
{
    if (mDelegate)
        mDelegate->didAbandonFileAtPath(path);
}

void BFDeviceSession::streamEndOccured(BFPacketReciever *reciever)
{
    endLater(reciever);
}

void BFDeviceSession::didRecievedAcceptInfo(bool accepted)
{
    // Only the side that invited waits for an answer.
    if (mSessionType != BFSessionTypeBrowser)
        return;
    // Noted even when the invited device is gone, so the timer's handler would stay silent in any
    // case.
    mIsRecievedInviteAcceptInfo = true;
    mInviteTimer.stop();
    // Held here because the delegate may disconnect and so release the session's hold before the
    // device is stored.
    const std::shared_ptr<BFRemoteDevice> device = recentlyInvitedDevice();
    if (!device)
        return;
    if (accepted) {
        // Set before the delegate is called, so that isConnected() is already true inside the
        // callback.
        device->setDeviceState(BFDeviceStateConnected);
        if (mDelegate)
            mDelegate->didAcceptInviteForDevice(device);
        // Remembered only once it has accepted.
        if (mDeviceStore)
            mDeviceStore->addDevice(*device);
    } else {
        // The connection is not closed here; that is left to the owner or to the peer.
        device->setDeviceState(BFDeviceStateRefused);
        if (mDelegate)
            mDelegate->didDeclineInviteForDevice(device);
    }
}

// A farewell ends the connection the same way as a broken stream. If the stream's end follows, the
// second report finds its reporter replaced or gone and does nothing.
void BFDeviceSession::didRecievedDisconnectInfo(BFPacketReciever *reciever)
{
    endLater(reciever);
}
