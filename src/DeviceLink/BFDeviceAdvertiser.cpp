/*
 * Makes the computer findable on the local network and decides what becomes of each peer that
 * connects. Starting binds a listening socket, then publishes a service name with its port; the
 * outcome arrives later through the publisher's signals. An accepted connection has its opening
 * line read asynchronously, one at a time, and is then either closed or handed to the session as
 * an invited device. An invite is answered at once when a forced or automatic accept applies,
 * otherwise later through acceptInvite() or rejectInvite(), which act on the session's device.
 */
#include "DeviceLink/BFDeviceAdvertiser.h"

#include "DeviceLink/BFDeviceLinkConstants.h"
#include "DeviceLink/BFDeviceLinkLogging.h"
#include "DeviceLink/BFDeviceSession.h"
#include "DeviceLink/BFDeviceStore.h"
#include "Platform/Foundation/Localization.h"

#include <QTcpSocket>

namespace {

// Code 1004, sent for an unknown publishing failure, has no case of its own and takes the default
// text. errorWithCode() passes these strings through localized(), so a reworded text needs its
// translations to follow.
QString messageForCode(qint64 code)
{
    switch (code) {
    case 1001:
        return QStringLiteral("A required argument was not provided or was not valid");
    case 1002:
        return QStringLiteral("An attempt was made to use a name that is already in use");
    case 1003:
        return QStringLiteral("The service was cancelled");
    case 1005:
        return QStringLiteral("Some errors occured during socket creation");
    default:
        return QStringLiteral("An unknown error occurred");
    }
}

} // namespace

BFDeviceAdvertiser::BFDeviceAdvertiser(std::shared_ptr<BFDevice> device, QString serviceType,
                                       BFDeviceSession *deviceSession)
    : mDevice(std::move(device)), mServiceType(std::move(serviceType)), mDeviceSession(deviceSession),
      mContextInfoTimeOutMs(kContextInfoTimeOutMs), mMaxContextInfoLength(kMaxContextInfoLength)
{
}

BFDeviceAdvertiser::~BFDeviceAdvertiser()
{
    // Cleared first so that the teardown cannot call back into an owner that may itself be going
    // away.
    mDelegate = nullptr;
    stopAdvertising();
}

platform::Error BFDeviceAdvertiser::errorWithCode(qint64 code)
{
    const QString message = messageForCode(code);
    return platform::Error(kDeviceAdvertisorErrorDomain, code,
                           {{kDeviceAdvertiserErrorMessage, platform::localized(message)}});
}

quint16 BFDeviceAdvertiser::port() const
{
    return mSocket ? mSocket->port() : 0;
}

void BFDeviceAdvertiser::setContextInfoLimits(int timeOutMs, qsizetype maximumLength)
{
    mContextInfoTimeOutMs = timeOutMs;
    mMaxContextInfoLength = maximumLength;
}

void BFDeviceAdvertiser::fail(qint64 code)
{
    if (mDelegate)
        mDelegate->didFailAdvertisingWithError(errorWithCode(code));
}

// Success here means only that publishing was requested: mIsPublished and the delegate's success
// call wait for the publisher's signal. The socket comes first because its port is part of what is
// published.
void BFDeviceAdvertiser::startAdvertising()
{
    if (mIsPublished)
        return fail(1002);
    if (!mSocket) {
        mSocket = std::make_unique<BFSocket>();
        mSocket->setDelegate(this);
    }
    // Port 0 lets the system pick a free one; the number it chose is read back from the socket for
    // publishing.
    if (!mSocket->acceptOnPort(0, mListenAddress)) {
        // Dropped so that port() reports 0 again and the next start begins with a fresh socket.
        mSocket.reset();
        return fail(1005);
    }
    // The signals are connected only when the publisher is created, so a later start that reuses
    // it does not deliver each signal twice.
    if (!mAdvertiser) {
        mAdvertiser = platform::ServicePublisher::create();
        connect(mAdvertiser.get(), &platform::ServicePublisher::published, this, [this](const QString &name) {
            mIsPublished = true;
            if (mDevice) {
                // The name reported by the publisher is the one peers see, so the device takes its
                // service name and, if the name can be parsed, its peer id from there.
                mDevice->setServiceName(name);
                if (const auto fields = BFDeviceLink::readServiceName(name))
                    mDevice->setPeerID(fields->peerId);
            }
            if (mDelegate)
                mDelegate->didSucceededAdvertisingDevice(mDevice);
        });
        connect(mAdvertiser.get(), &platform::ServicePublisher::failed, this,
                &BFDeviceAdvertiser::publishFailed);
        connect(mAdvertiser.get(), &platform::ServicePublisher::stopped, this, [this] {
            mIsPublished = false;
            if (mDelegate)
                mDelegate->didStopAdvertising();
        });
    }
    mAdvertiser->publish(BFDeviceLink::serviceNameFor(mDevice->version(), mDevice->peerID()), mServiceType,
                         kServiceDomain, mSocket->port());
}

void BFDeviceAdvertiser::publishFailed(platform::ServicePublisher::Failure failure, const QString &detail)
{
    qCWarning(lcDeviceLink) << "the computer could not be advertised:" << detail;
    mIsPublished = false;
    // Everything is taken down before the delegate hears of the failure, so its callback finds the
    // advertiser stopped.
    stopAdvertising();
    switch (failure) {
    case platform::ServicePublisher::Failure::BadArgument:
        return fail(1001);
    case platform::ServicePublisher::Failure::Collision:
        return fail(1002);
    case platform::ServicePublisher::Failure::Cancelled:
        return fail(1003);
    case platform::ServicePublisher::Failure::Unknown:
        return fail(1004);
    }
}

void BFDeviceAdvertiser::stopAdvertising()
{
    if (mAdvertiser) {
        // Disconnected before stopping, so a deliberate stop does not reach the delegate as
        // didStopAdvertising(). Calling this when nothing runs is harmless, and a session already
        // connected is left alone.
        mAdvertiser->disconnect(this);
        mAdvertiser->stop();
        mAdvertiser.reset();
    }
    mIsPublished = false;
    if (mSocket) {
        mSocket->setDelegate(nullptr);
        mSocket->closeSocket();
        mSocket.reset();
    }
}

// Acts only on a device still waiting in the invited state; a late or repeated answer does
// nothing.
void BFDeviceAdvertiser::acceptInvite()
{
    if (!mDeviceSession || !mDeviceSession->connectedDevice() ||
        mDeviceSession->connectedDevice()->deviceState() != BFDeviceStateInvited)
        return;
    mDeviceSession->sendAcceptInfo(true);
}

void BFDeviceAdvertiser::rejectInvite()
{
    if (!mDeviceSession || !mDeviceSession->connectedDevice() ||
        mDeviceSession->connectedDevice()->deviceState() != BFDeviceStateInvited)
        return;
    // Leaving the invited state first makes a second answer stop at the check above.
    mDeviceSession->connectedDevice()->setDeviceState(BFDeviceStateRefused);
    mDeviceSession->sendAcceptInfo(false);
    // The answer goes out before the connection closes.
    if (QTcpSocket *socket = mDeviceSession->socket())
        socket->flush();
    mDeviceSession->disconnect();
}

void BFDeviceAdvertiser::socketDidAcceptNewSocket(BFSocket *, QTcpSocket *connection)
{
    // One opening line is read at a time; a connection that arrives during the read is closed
    // without a word to the delegate.
    if (mIsListeningForPeerDetails) {
        BFSocket::closeSocketWithDescriptor(connection);
        return;
    }
    // The current peer is let go now, so that the busy check in contextInfoRead() can find the
    // session free for the newcomer.
    if (mShouldAcceptInviteWhileConnected && mDeviceSession && mDeviceSession->isConnected())
        mDeviceSession->disconnect();
    mIsListeningForPeerDetails = true;
    // The read may finish after this object is gone; the callback then closes the connection
    // itself, as nobody else would.
    QPointer<BFDeviceAdvertiser> self(this);
    BFSocket::readContextInfoFromSocket(
        connection,
        [self, connection](std::optional<QByteArray> line) {
            if (self)
                self->contextInfoRead(connection, line);
            else
                BFSocket::closeSocketWithDescriptor(connection);
        },
        mContextInfoTimeOutMs, mMaxContextInfoLength);
}

void BFDeviceAdvertiser::contextInfoRead(QTcpSocket *connection, const std::optional<QByteArray> &line)
{
    // Cleared before any return, or one failed read would block all later connections.
    mIsListeningForPeerDetails = false;
    if (!line) {
        BFSocket::closeSocketWithDescriptor(connection);
        return;
    }
    const BFDeviceLink::ContextInfo info = BFDeviceLink::readContextInfo(*line);
    auto device = std::make_shared<BFRemoteDevice>(info.peerId, info.version);
    // An empty id is left out of the match, so two peers that send no id are not taken for the
    // same one.
    if (mDeviceSession && mDeviceSession->connectedDevice() && !info.peerId.isEmpty() &&
        mDeviceSession->connectedDevice()->peerID() == info.peerId)
        mDeviceSession->disconnect(); // the peer came back on a new connection
    const bool busy = mDeviceSession && mDeviceSession->connectedDevice();
    // Ignored, busy, incompatible and already disconnected peers all end here and reach the
    // delegate through the same callback, so that callback does not prove a version mismatch.
    if (mIgnoreInvite || busy || !info.compatible || !mDeviceSession ||
        connection->state() != QAbstractSocket::ConnectedState) {
        BFSocket::closeSocketWithDescriptor(connection);
        device->setDeviceState(BFDeviceStateRefused);
        if (mDelegate)
            mDelegate->didRecieveInviteFromIncompatibleDevice(device);
        return;
    }
    // The session gets its device, socket, receiver and sender before any branch below, since two
    // of them send the accept answer through it straight away.
    mDeviceSession->setConnectedDevice(device);
    mDeviceSession->setIsAutoConnected(false);
    mDeviceSession->setSocket(connection);
    mDeviceSession->createPacketReceiverForPeer(device->peerID());
    mDeviceSession->createPacketSenderForDevice(*device, false, true);
    // Forced accept wins over the store: a known device is then accepted without being marked as
    // auto-connected. With neither, the device stays invited until the person answers.
    if (mForceAccept) {
        device->setDeviceState(BFDeviceStateInvited);
        mDeviceSession->sendAcceptInfo(true);
        if (mDelegate)
            mDelegate->forcedInviteAcceptOnDevice(device);
    } else if (mShouldAutoAccept && mDeviceStore && mDeviceStore->containsDevice(*device)) {
        device->setDeviceState(BFDeviceStateInvited);
        mDeviceSession->sendAcceptInfo(true);
        mDeviceSession->setIsAutoConnected(true);
        if (mDelegate)
            mDelegate->didIntitiateAutoConnectWithDevice(device);
    } else {
        device->setDeviceState(BFDeviceStateInvited);
        if (mDelegate)
            mDelegate->didRecieveInviteFromDevice(device);
    }
}
