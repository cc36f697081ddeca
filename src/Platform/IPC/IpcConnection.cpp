#include "Platform/IPC/IpcConnection.h"

#include "Platform/IPC/IpcExportedObject.h"
#include "Platform/IPC/IpcLogging.h"
#include "Platform/IPC/IpcRuntimeFolder.h"
#include "Platform/IPC/IpcSocketOptions.h"
#include "Platform/IPC/IpcValue.h"

#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>

namespace platform {

namespace {
const QString kKind = QStringLiteral("k");
const QString kCallId = QStringLiteral("id");
const QString kOperation = QStringLiteral("op");
const QString kArguments = QStringLiteral("args");
const QString kValue = QStringLiteral("value");
const QString kMessage = QStringLiteral("message");
const QString kCall = QStringLiteral("call");
const QString kReturn = QStringLiteral("reply");
const QString kFailure = QStringLiteral("error");

constexpr int kConnectTimeoutMs = 2000;
} // namespace

std::shared_ptr<IpcConnection> IpcConnection::connectToName(const QString &name, Error *error)
{
    const QString path = ipc::socketPathForName(name, error);
    if (path.isEmpty())
        return nullptr;
    auto *socket = new QLocalSocket;
    socket->connectToServer(path);
    if (!socket->waitForConnected(kConnectTimeoutMs)) {
        if (error)
            *error = Error::withDescription(ipc::kIpcErrorDomain, 2,
                                            QStringLiteral("nothing is registered as %1").arg(name));
        delete socket;
        return nullptr;
    }
    const ipc::PeerCredentials peer = ipc::peerCredentials(socket->socketDescriptor());
    if (!ipc::acceptsPeer(peer, ipc::effectiveUserId())) {
        qCWarning(lcIpc) << "refusing" << name << "served by user" << peer.userId;
        if (error)
            *error = Error::withDescription(ipc::kIpcErrorDomain, 3,
                                            QStringLiteral("%1 is served by another user").arg(name));
        socket->abort();
        delete socket;
        return nullptr;
    }
    return std::make_shared<IpcConnection>(Token{}, socket, peer);
}

IpcConnection::IpcConnection(Token, QLocalSocket *socket, ipc::PeerCredentials peer)
    : mSocket(socket), mPeer(peer), mReader(ipcframe::kDefaultMaximumSize)
{
    mSocket->setParent(this);
    ipc::enlargeSocketBuffers(mSocket->socketDescriptor());
    mSocket->setReadBufferSize(0);
    connect(mSocket, &QLocalSocket::readyRead, this, [this] { readAvailable(); });
    connect(mSocket, &QLocalSocket::disconnected, this, [this] {
        readAvailable();
        die(QStringLiteral("the peer closed the link"), false);
    });
    connect(mSocket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError code) {
        if (code == QLocalSocket::PeerClosedError || mSocket->state() != QLocalSocket::ConnectedState) {
            readAvailable();
            die(mSocket->errorString(), false);
        }
    });
    // Bytes may have arrived before the signals were connected.
    if (mSocket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this] { readAvailable(); });
}

IpcConnection::~IpcConnection()
{
    for (Pending *pending : std::as_const(mPending)) {
        pending->done = true;
        pending->reply = IpcReply{false, {}, QStringLiteral("the connection was released")};
        if (pending->loop)
            pending->loop->quit();
    }
    // The socket may be in the middle of emitting a signal that led here.
    QObject::disconnect(mSocket, nullptr, this, nullptr);
    mSocket->setParent(nullptr);
    mSocket->abort();
    mSocket->deleteLater();
}

void IpcConnection::setMaximumFrameSize(qint64 bytes)
{
    mMaximumFrameSize = bytes;
    mReader = IpcFrameReader(bytes);
}

bool IpcConnection::protocolContains(const QString &operation) const
{
    return mProtocol.isEmpty() || mProtocol.contains(operation);
}

void IpcConnection::invalidate()
{
    die(QStringLiteral("the connection was invalidated"), true);
}

IpcReply IpcConnection::call(const QString &operation, const QVariantList &arguments)
{
    if (!mValid)
        return IpcReply{false, {}, QStringLiteral("the connection is not valid")};
    if (!protocolContains(operation))
        return IpcReply{false, {}, QStringLiteral("operation \"%1\" is not in the protocol").arg(operation)};

    const auto self = shared_from_this();
    const qint64 id = ++mNextCallId;
    QString error;
    const QByteArray frame = ipcframe::encode(
        QVariantMap{{kKind, kCall}, {kCallId, id}, {kOperation, operation}, {kArguments, arguments}},
        mMaximumFrameSize, &error);
    if (frame.isEmpty())
        return IpcReply{false, {}, error};

    Pending pending;
    QEventLoop loop;
    pending.loop = &loop;
    mPending.insert(id, &pending);
    mSocket->write(frame);
    mSocket->flush();

    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(mReplyTimeoutMs);
    if (!pending.done)
        loop.exec();
    mPending.remove(id);
    if (!pending.done) {
        qCWarning(lcIpc) << operation << "got no reply within" << mReplyTimeoutMs << "ms";
        return IpcReply{
            false, {}, QStringLiteral("no reply to \"%1\" within %2 ms").arg(operation).arg(mReplyTimeoutMs)};
    }
    return pending.reply;
}

void IpcConnection::readAvailable()
{
    const auto self = shared_from_this();
    while (mValid) {
        QByteArray body;
        const IpcFrameReader::Status status = mReader.readFrom(mSocket, body);
        if (status == IpcFrameReader::Status::NeedMore)
            return;
        if (status == IpcFrameReader::Status::Oversized) {
            qCWarning(lcIpc) << "closing a link whose peer sent a frame over" << mMaximumFrameSize << "bytes";
            die(QStringLiteral("the peer sent an oversized frame"), true);
            return;
        }
        handleFrame(body);
    }
}

void IpcConnection::handleFrame(const QByteArray &body)
{
    QVariant decoded;
    QString error;
    if (!ipcvalue::decode(body, decoded, &error) || decoded.typeId() != QMetaType::QVariantMap) {
        qCWarning(lcIpc) << "closing a link whose peer sent a malformed frame:" << error;
        die(QStringLiteral("the peer sent a malformed frame"), true);
        return;
    }
    QVariantMap message = decoded.toMap();
    const QString kind = message.value(kKind).toString();
    const QVariant idValue = message.value(kCallId);
    if (idValue.typeId() != QMetaType::LongLong) {
        die(QStringLiteral("the peer sent a message without a call id"), true);
        return;
    }
    const qint64 id = idValue.toLongLong();
    if (kind == kCall) {
        if (message.value(kOperation).typeId() != QMetaType::QString ||
            message.value(kArguments).typeId() != QMetaType::QVariantList) {
            die(QStringLiteral("the peer sent a malformed call"), true);
            return;
        }
        // Served outside the socket's signal, so that a call made while serving can read its reply.
        mIncoming.enqueue(std::move(message));
        scheduleIncoming();
        return;
    }
    if (kind != kReturn && kind != kFailure) {
        die(QStringLiteral("the peer sent a message of an unknown kind"), true);
        return;
    }
    Pending *pending = mPending.value(id);
    if (!pending)
        return; // the answer to a call that already timed out
    pending->done = true;
    pending->reply = kind == kReturn ? IpcReply{true, message.value(kValue), {}}
                                     : IpcReply{false, {}, message.value(kMessage).toString()};
    pending->loop->quit();
}

void IpcConnection::scheduleIncoming()
{
    if (mServeScheduled || mIncoming.isEmpty())
        return;
    mServeScheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { serveIncoming(); }, Qt::QueuedConnection);
}

void IpcConnection::serveIncoming()
{
    mServeScheduled = false;
    if (!mValid || mIncoming.isEmpty())
        return;
    const auto self = shared_from_this();
    const QVariantMap message = mIncoming.dequeue();
    // Calls that arrive while this one is served are served too (from a nested event loop).
    scheduleIncoming();

    const QString operation = message.value(kOperation).toString();
    const qint64 id = message.value(kCallId).toLongLong();
    QVariant result;
    QString error;
    const bool served = mRoot ? mRoot->invoke(operation, message.value(kArguments).toList(), result, &error)
                              : (error = QStringLiteral("nothing is served on this connection"), false);
    if (!served)
        qCWarning(lcIpc) << "refused a call:" << error;
    if (!mValid)
        return;
    QVariantMap reply{{kKind, served ? kReturn : kFailure}, {kCallId, id}};
    if (served)
        reply.insert(kValue, result);
    else
        reply.insert(kMessage, error);
    send(reply);
}

void IpcConnection::send(const QVariantMap &message)
{
    QString error;
    QByteArray frame = ipcframe::encode(message, mMaximumFrameSize, &error);
    if (frame.isEmpty()) {
        qCWarning(lcIpc) << "cannot send an answer:" << error;
        // The caller must not wait for an answer that can never be sent.
        frame = ipcframe::encode(
            QVariantMap{{kKind, kFailure}, {kCallId, message.value(kCallId)}, {kMessage, error}},
            mMaximumFrameSize);
    }
    mSocket->write(frame);
    mSocket->flush();
}

void IpcConnection::die(const QString &reason, bool closeSocket)
{
    if (!mValid)
        return;
    const auto self = shared_from_this();
    mValid = false;
    mIncoming.clear();
    for (Pending *pending : std::as_const(mPending)) {
        pending->done = true;
        pending->reply = IpcReply{false, {}, reason};
        pending->loop->quit();
    }
    if (closeSocket) {
        // Not from inside the socket's own signal.
        QPointer<QLocalSocket> socket = mSocket;
        QMetaObject::invokeMethod(
            this,
            [socket] {
                if (socket)
                    socket->abort();
            },
            Qt::QueuedConnection);
        mSocket->disconnectFromServer();
    }
    emit connectionDidDie();
}

} // namespace platform
