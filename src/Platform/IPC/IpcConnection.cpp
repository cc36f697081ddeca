#include "Platform/IPC/IpcConnection.h"

#include "Platform/IPC/IpcExportedObject.h"
#include "Platform/IPC/IpcLogging.h"
#include "Platform/IPC/IpcRuntimeFolder.h"
#include "Platform/IPC/IpcSocketOptions.h"
#include "Platform/IPC/IpcValue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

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
// Answered by the link itself, from its queue of calls: the peer has read all that came before.
const QString kCatchUp = QStringLiteral("catch-up");

// The calls being served on this thread, innermost last, with what runs once each has returned.
struct ServedCall {
    std::vector<std::function<void(bool)>> afterReturn;
};
thread_local std::vector<ServedCall *> sServedCalls;

constexpr int kConnectTimeoutMs = 2000;
} // namespace

std::shared_ptr<IpcConnection> IpcConnection::connectToName(const QString &name, Error *error)
{
    const QString path = ipc::socketPathForName(name, error);
    if (path.isEmpty())
        return nullptr;
    const int descriptor = ipc::connectToSocketPath(path, kConnectTimeoutMs);
    if (descriptor < 0) {
        if (error)
            *error = Error::withDescription(ipc::kIpcErrorDomain, 2,
                                            QStringLiteral("nothing is registered as %1").arg(name));
        return nullptr;
    }
    const ipc::PeerCredentials peer = ipc::peerCredentials(descriptor);
    if (!ipc::acceptsPeer(peer, ipc::effectiveUserId()) || !ipc::prepareLinkDescriptor(descriptor)) {
        qCWarning(lcIpc) << "refusing" << name << "served by user" << peer.userId;
        if (error)
            *error = Error::withDescription(ipc::kIpcErrorDomain, 3,
                                            QStringLiteral("%1 is served by another user").arg(name));
        ::close(descriptor);
        return nullptr;
    }
    return std::make_shared<IpcConnection>(Token{}, descriptor, peer);
}

IpcConnection::IpcConnection(Token, int descriptor, ipc::PeerCredentials peer)
    : mDescriptor(descriptor), mPeer(peer), mReader(ipcframe::kDefaultMaximumSize)
{
    mReadNotifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this);
    connect(mReadNotifier, &QSocketNotifier::activated, this, [this] { readAvailable(); });
    mWriteNotifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Write, this);
    mWriteNotifier->setEnabled(false);
    connect(mWriteNotifier, &QSocketNotifier::activated, this, [this] {
        const auto self = shared_from_this();
        if (!writePending())
            die(QStringLiteral("the link broke: %1").arg(QString::fromLocal8Bit(std::strerror(errno))), true);
    });
}

IpcConnection::~IpcConnection()
{
    const QList<Pending *> pending = mPending.values();
    mPending.clear();
    for (Pending *call : pending)
        complete(call, IpcReply{false, {}, QStringLiteral("the connection was released")});
    closeDescriptor();
}

void IpcConnection::complete(Pending *pending, IpcReply reply)
{
    pending->done = true;
    pending->reply = std::move(reply);
    if (pending->loop) {
        pending->loop->quit();
        return;
    }
    if (pending->timer)
        pending->timer->deleteLater();
    // Told on a later turn of the event loop, so that the caller never runs inside the link's own work
    // (a reply read in the middle of another frame, the link dying under a call).
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [finished = std::move(pending->finished), answer = std::move(pending->reply)] {
            if (finished)
                finished(answer);
        },
        Qt::QueuedConnection);
    delete pending;
}

void IpcConnection::closeDescriptor()
{
    if (mDescriptor < 0)
        return;
    // Unregistered before the descriptor goes, so no notifier watches a number the system may reuse.
    mReadNotifier->setEnabled(false);
    mWriteNotifier->setEnabled(false);
    ::close(mDescriptor);
    mDescriptor = -1;
    releaseOutgoing();
}

void IpcConnection::releaseOutgoing()
{
    const qint64 released = mOutgoingBytes;
    // Swapped out, not cleared: the queue's own blocks go too.
    std::deque<QByteArray>().swap(mOutgoing);
    std::deque<QueuedFrame>().swap(mOutgoingFrames);
    mFramesWithShared = 0;
    mOutgoingOffset = 0;
    mOutgoingBytes = 0;
    mReader = IpcFrameReader(mReader.maximumSize());
    // Many small replies freed leave their memory with the allocator; a large queue gives it back.
    if (released > kMostQueuedBytes)
        ::malloc_trim(0);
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
    QList<QByteArray> frame;
    IpcSharedMemories shared;
    if (!encodeCall(id, operation, arguments, frame, shared, &error))
        return IpcReply{false, {}, error};

    Pending pending;
    QEventLoop loop;
    pending.loop = &loop;
    mPending.insert(id, &pending);
    queueFrame(std::move(frame), std::move(shared));

    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(mReplyTimeoutMs);
    // The wait serves the link and timers but holds the person's input back: a key or click handled
    // in the middle of the caller's own work would run before what the caller still has to do with
    // the event that made the call (keys typed after a Return reached the window before the Return did).
    // Held input comes afterwards in the order it was made.
    if (!pending.done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    mPending.remove(id);
    if (!pending.done) {
        qCWarning(lcIpc) << operation << "got no reply within" << mReplyTimeoutMs << "ms";
        return IpcReply{
            false, {}, QStringLiteral("no reply to \"%1\" within %2 ms").arg(operation).arg(mReplyTimeoutMs)};
    }
    return pending.reply;
}

void IpcConnection::callAsync(const QString &operation, const QVariantList &arguments, int timeoutMs,
                              std::function<void(const IpcReply &reply)> finished)
{
    auto *pending = new Pending;
    pending->finished = std::move(finished);
    if (!mValid) {
        complete(pending, IpcReply{false, {}, QStringLiteral("the connection is not valid")});
        return;
    }
    if (!protocolContains(operation)) {
        complete(
            pending,
            IpcReply{false, {}, QStringLiteral("operation \"%1\" is not in the protocol").arg(operation)});
        return;
    }
    const qint64 id = ++mNextCallId;
    QString error;
    QList<QByteArray> frame;
    IpcSharedMemories shared;
    if (!encodeCall(id, operation, arguments, frame, shared, &error)) {
        complete(pending, IpcReply{false, {}, error});
        return;
    }
    mPending.insert(id, pending);
    if (timeoutMs >= 0) {
        pending->timer = new QTimer(this);
        pending->timer->setSingleShot(true);
        connect(pending->timer, &QTimer::timeout, this, [this, id, operation, timeoutMs] {
            if (Pending *late = mPending.take(id)) {
                qCWarning(lcIpc) << operation << "got no reply within" << timeoutMs << "ms";
                complete(
                    late,
                    IpcReply{
                        false,
                        {},
                        QStringLiteral("no reply to \"%1\" within %2 ms").arg(operation).arg(timeoutMs)});
            }
        });
        pending->timer->start(timeoutMs);
    }
    queueFrame(std::move(frame), std::move(shared));
}

bool IpcConnection::encodeCall(qint64 id, const QString &operation, const QVariantList &arguments,
                               QList<QByteArray> &frame, IpcSharedMemories &shared, QString *error) const
{
    frame = ipcframe::encodePieces(
        QVariantMap{{kKind, kCall}, {kCallId, id}, {kOperation, operation}, {kArguments, arguments}},
        mMaximumFrameSize, error, &shared);
    return !frame.isEmpty();
}

void IpcConnection::readAvailable()
{
    const auto self = shared_from_this();
    while (mValid) {
        QByteArray body;
        const IpcFrameReader::Status status = mReader.readFromDescriptor(mDescriptor, body);
        if (status == IpcFrameReader::Status::NeedMore)
            return;
        if (status == IpcFrameReader::Status::Closed) {
            die(QStringLiteral("the peer closed the link"), true);
            return;
        }
        if (status == IpcFrameReader::Status::Oversized) {
            qCWarning(lcIpc) << "closing a link whose peer sent a frame over" << mMaximumFrameSize << "bytes";
            die(QStringLiteral("the peer sent an oversized frame"), true);
            return;
        }
        handleFrame(std::move(body), mReader.takeDescriptors());
    }
}

void IpcConnection::handleFrame(QByteArray body, std::vector<int> descriptors)
{
    IpcSharedMemories shared;
    bool sharedTaken = true;
    for (const int descriptor : descriptors) {
        shared.append(IpcSharedMemory::adopt(descriptor));
        sharedTaken = sharedTaken && shared.last();
    }
    QVariant decoded;
    QString error;
    // Handed over, so that large data stays in the frame's buffer.
    if (!sharedTaken || !ipcvalue::decode(std::move(body), decoded, &error, shared) ||
        decoded.typeId() != QMetaType::QVariantMap) {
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
    if (kind == kCatchUp) {
        mIncoming.enqueue(std::move(message));
        scheduleIncoming();
        return;
    }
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
    // Taken out at once: the end of the link may be read in the same pass, and must not overwrite this.
    Pending *pending = mPending.take(id);
    if (!pending)
        return; // the answer to a call that already timed out
    complete(pending, kind == kReturn ? IpcReply{true, message.value(kValue), {}}
                                      : IpcReply{false, {}, message.value(kMessage).toString()});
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

    const qint64 id = message.value(kCallId).toLongLong();
    if (message.value(kKind).toString() == kCatchUp) {
        send(QVariantMap{{kKind, kReturn}, {kCallId, id}});
        return;
    }
    const QString operation = message.value(kOperation).toString();
    QVariant result;
    QString error;
    ServedCall served;
    sServedCalls.push_back(&served);
    const bool invoked = mRoot ? mRoot->invoke(operation, message.value(kArguments).toList(), result, &error)
                               : (error = QStringLiteral("nothing is served on this connection"), false);
    sServedCalls.pop_back();
    if (!invoked)
        qCWarning(lcIpc) << "refused a call:" << error;
    if (!mValid) {
        for (auto &then : served.afterReturn)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [then = std::move(then)] { then(false); },
                Qt::QueuedConnection);
        return;
    }
    QVariantMap reply{{kKind, invoked ? kReturn : kFailure}, {kCallId, id}};
    if (invoked)
        reply.insert(kValue, result);
    else
        reply.insert(kMessage, error);
    send(reply);
    // Behind the answer on the link: the peer reads it first, leaves the call's wait, and only then serves
    // the catch-up from its own queue.
    for (auto &then : served.afterReturn)
        sendCatchUp(std::move(then));
}

bool IpcConnection::whenServedCallHasReturned(std::function<void(bool returned)> then)
{
    if (sServedCalls.empty())
        return false;
    sServedCalls.back()->afterReturn.push_back(std::move(then));
    return true;
}

void IpcConnection::sendCatchUp(std::function<void(bool returned)> then)
{
    auto *pending = new Pending;
    pending->finished = [then = std::move(then)](const IpcReply &reply) { then(reply.ok); };
    const qint64 id = ++mNextCallId;
    QList<QByteArray> frame =
        ipcframe::encodePieces(QVariantMap{{kKind, kCatchUp}, {kCallId, id}}, mMaximumFrameSize);
    mPending.insert(id, pending);
    queueFrame(std::move(frame));
}

void IpcConnection::send(const QVariantMap &message)
{
    QString error;
    QList<QByteArray> frame = ipcframe::encodePieces(message, mMaximumFrameSize, &error);
    if (frame.isEmpty()) {
        qCWarning(lcIpc) << "cannot send an answer:" << error;
        // The caller must not wait for an answer that can never be sent.
        frame = ipcframe::encodePieces(
            QVariantMap{{kKind, kFailure}, {kCallId, message.value(kCallId)}, {kMessage, error}},
            mMaximumFrameSize);
    }
    queueFrame(std::move(frame));
}

void IpcConnection::queueFrame(QList<QByteArray> pieces, IpcSharedMemories shared)
{
    if (mDescriptor < 0 || mDropping)
        return;
    QueuedFrame frame;
    frame.shared = std::move(shared);
    for (QByteArray &piece : pieces) {
        if (!piece.isEmpty()) {
            ++frame.pieces;
            frame.bytes += piece.size();
            mOutgoingBytes += piece.size();
            mOutgoing.push_back(std::move(piece));
        }
    }
    if (frame.pieces > 0) {
        mFramesWithShared += frame.shared.isEmpty() ? 0 : 1;
        mOutgoingFrames.push_back(std::move(frame));
    }
    // A peer that does not read what it is sent would otherwise have this end hold every unread reply;
    // with more than a few megabytes queued behind the frame being written, or a few thousand pieces, it
    // is dropped as a broken peer.
    const qint64 behind = mOutgoingBytes - (mOutgoingFrames.empty() ? 0 : mOutgoingFrames.front().bytes);
    if (behind > kMostQueuedBytes || qsizetype(mOutgoing.size()) > kMostQueuedPieces) {
        mDropping = true;
        QMetaObject::invokeMethod(
            this, [this] { die(QStringLiteral("the peer does not read what it is sent"), true); },
            Qt::QueuedConnection);
        return;
    }
    // What the socket does not take now goes when it can, while the caller waits in its event loop.
    if (!writePending()) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QMetaObject::invokeMethod(
            this, [this, reason] { die(QStringLiteral("the link broke: %1").arg(reason), true); },
            Qt::QueuedConnection);
    }
}

bool IpcConnection::writePending()
{
    constexpr size_t kMostPieces = 64;
    while (!mOutgoing.empty() && mDescriptor >= 0) {
        iovec pieces[kMostPieces];
        size_t count = 0;
        // While frames with shared memory wait, each write holds one frame only, so that descriptors go
        // with their own frame's first bytes.
        const size_t most = mFramesWithShared > 0 && !mOutgoingFrames.empty()
                                ? std::min(kMostPieces, size_t(mOutgoingFrames.front().pieces))
                                : kMostPieces;
        for (auto it = mOutgoing.cbegin(); it != mOutgoing.cend() && count < most; ++it, ++count) {
            const qsizetype skip = count == 0 ? mOutgoingOffset : 0;
            pieces[count].iov_base = const_cast<char *>(it->constData() + skip);
            pieces[count].iov_len = size_t(it->size() - skip);
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = count;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * ipcframe::kMostDescriptors)];
        QueuedFrame *first = mOutgoingFrames.empty() ? nullptr : &mOutgoingFrames.front();
        const bool withDescriptors = first && !first->started && !first->shared.isEmpty();
        if (withDescriptors) {
            const size_t length = sizeof(int) * size_t(first->shared.size());
            message.msg_control = control;
            message.msg_controllen = CMSG_SPACE(length);
            cmsghdr *header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(length);
            for (qsizetype index = 0; index < first->shared.size(); ++index) {
                const int descriptor = first->shared.at(index)->descriptor();
                std::memcpy(CMSG_DATA(header) + size_t(index) * sizeof(int), &descriptor, sizeof(int));
            }
        }
        // No SIGPIPE for a peer that went away: the error says so.
        const ssize_t written = ::sendmsg(mDescriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                mWriteNotifier->setEnabled(true);
                return true;
            }
            return false;
        }
        if (withDescriptors && written > 0) {
            // The receiver holds its own descriptors now.
            first->started = true;
            first->shared.clear();
            --mFramesWithShared;
        }
        qsizetype left = qsizetype(written);
        while (left > 0) {
            const qsizetype rest = mOutgoing.front().size() - mOutgoingOffset;
            if (left < rest) {
                mOutgoingOffset += left;
                break;
            }
            left -= rest;
            mOutgoingBytes -= mOutgoing.front().size();
            if (!mOutgoingFrames.empty()) {
                QueuedFrame &front = mOutgoingFrames.front();
                front.bytes -= mOutgoing.front().size();
                if (--front.pieces <= 0) {
                    mFramesWithShared -= front.shared.isEmpty() ? 0 : 1;
                    mOutgoingFrames.pop_front();
                }
            }
            mOutgoing.pop_front();
            mOutgoingOffset = 0;
        }
    }
    if (mDescriptor >= 0)
        mWriteNotifier->setEnabled(false);
    return true;
}

void IpcConnection::die(const QString &reason, bool closeSocket)
{
    if (!mValid)
        return;
    const auto self = shared_from_this();
    mValid = false;
    mIncoming.clear();
    // Taken out first: a waiting synchronous call removes its own entry once it wakes.
    for (Pending *pending : mPending.values()) {
        if (!pending->loop)
            mPending.remove(mPending.key(pending));
        complete(pending, IpcReply{false, {}, reason});
    }
    // What is already queued goes if the socket takes it at once (an answer sent just before closing);
    // then the peer sees the end.
    if (closeSocket && mDescriptor >= 0) {
        writePending();
        ::shutdown(mDescriptor, SHUT_RDWR);
    }
    closeDescriptor();
    emit connectionDidDie();
}

} // namespace platform
