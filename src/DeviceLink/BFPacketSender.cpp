/*
 * Queues outgoing messages and writes them to a socket as a frame header followed by payload
 * slices. Handing in a message, the socket's connected signal and each bytesWritten signal all
 * enter writeNextComponents, which fills the socket's buffer up to a limit and returns;
 * mHeaderWritten and mTotalBytesWritten remember where the front message stopped. One timer
 * reports messages that met a busy queue, another aborts a stalled connection. Failures reach the
 * delegate through streamEnded, and stopStreaming ends all work for good.
 */
#include "DeviceLink/BFPacketSender.h"

#include "DeviceLink/BFDeviceLinkConstants.h"
#include "DeviceLink/BFDeviceLinkLogging.h"

#include <QFileInfo>
#include <QTcpSocket>
#include <limits>

namespace {

// Bytes handed to the connection and not yet sent; above this the sender waits for the connection.
constexpr qint64 kHighWater = 64 * 1024;
constexpr int kQueueCheckIntervalMs = 1000;
constexpr int kWatchdogIntervalMs = 10000;
// Ticks of the watchdog in a row with bytes waiting and none sent before the link counts as dead.
constexpr quint64 kWatchdogTicks = 6;

} // namespace

BFPacketSender::BFPacketSender(QTcpSocket *outputStream, QString recieverDevice)
    : mRecieverDevice(std::move(recieverDevice)), mOutputStream(outputStream)
{
    // This signal keeps the queue moving: a write loop that stopped at the high-water mark resumes
    // here. The running total is also the watchdog's evidence of progress.
    connect(outputStream, &QTcpSocket::bytesWritten, this, [this](qint64 written) {
        mBytesWrittenOverall += quint64(written);
        writeNextComponents();
    });
    // A connection still being made takes its first bytes once it is up.
    connect(outputStream, &QTcpSocket::connected, this, &BFPacketSender::writeNextComponents);
    mQueueCheckTimer.setInterval(kQueueCheckIntervalMs);
    connect(&mQueueCheckTimer, &QTimer::timeout, this, &BFPacketSender::checkQueue);
    mOutputStreamPollingTimer.setInterval(kWatchdogIntervalMs);
    connect(&mOutputStreamPollingTimer, &QTimer::timeout, this, &BFPacketSender::watchdogTick);
    mOutputStreamPollingTimer.start();
}

BFPacketSender::~BFPacketSender()
{
    stopStreaming();
}

void BFPacketSender::setShouldDropDelayedMessages(bool drop)
{
    mShouldDropDelayedMessages = drop;
    if (drop || mShouldMonitorNetwork)
        mQueueCheckTimer.start();
}

void BFPacketSender::setShouldMonitorNetwork(bool monitor)
{
    mShouldMonitorNetwork = monitor;
    if (monitor || mShouldDropDelayedMessages)
        mQueueCheckTimer.start();
}

void BFPacketSender::sendPacket(const BFPacket &packet, ProgressBlock progress)
{
    mProgressBlock = std::move(progress);
    Message message;
    message.type = packet.packetType();
    message.length = quint64(packet.packetInformation().size());
    message.data = packet.packetInformation();
    queue(std::move(message));
}

bool BFPacketSender::sendFileAtPath(const QString &path, ProgressBlock progress)
{
    const QFileInfo info(path);
    auto file = std::make_shared<QFile>(path);
    // The length field has 32 bits, so 4294967295 bytes is the largest size accepted. All checks
    // come before the first queue call, so a false return leaves nothing queued.
    if (!info.isFile() || quint64(info.size()) > std::numeric_limits<quint32>::max() ||
        !file->open(QIODevice::ReadOnly)) {
        qCWarning(lcDeviceLink) << "cannot send" << path << "(missing, unreadable or 4 GiB or larger)";
        return false;
    }
    mProgressBlock = std::move(progress);
    Message name;
    // The name goes ahead of the data so that the peer knows it before the file begins.
    name.type = BFPacketTypeFileName;
    name.data = info.fileName().toUtf8();
    name.length = quint64(name.data.size());
    queue(std::move(name));
    Message data;
    data.type = BFPacketTypeFileData;
    // Fixes the number of bytes the header will announce. A file that grows later is sent only up
    // to this size; one that shrinks gives an empty read, which ends the stream.
    data.length = quint64(info.size());
    data.file = std::move(file);
    queue(std::move(data));
    return true;
}

void BFPacketSender::queue(Message message)
{
    if (mStopThread)
        return;
    // A message handed in while another is unfinished is counted. With dropping on it is
    // discarded; with monitoring alone it is still queued, so the count then means delayed rather
    // than lost.
    if ((mShouldMonitorNetwork || mShouldDropDelayedMessages) && !mServiceMessageQueue.empty()) {
        ++mNumberOfMessagesDropped;
        if (mShouldDropDelayedMessages)
            return;
    }
    mServiceMessageQueue.push_back(std::move(message));
    writeNextComponents();
}

bool BFPacketSender::writeAll(const QByteArray &bytes)
{
    if (!mOutputStream || mOutputStream->state() != QAbstractSocket::ConnectedState ||
        mOutputStream->write(bytes) != bytes.size()) {
        qCWarning(lcDeviceLink) << "Stream Error";
        return false;
    }
    return true;
}

void BFPacketSender::writeNextComponents()
{
    // Writing before the connection is up would fail in writeAll and be reported as an ended
    // stream; the connected signal calls this again.
    if (mOutputStream && (mOutputStream->state() == QAbstractSocket::HostLookupState ||
                          mOutputStream->state() == QAbstractSocket::ConnectingState))
        return;
    // The limit is tested before each pass, so the buffer can exceed 64 KiB by about one header
    // and one slice. The queue is tested again too, since finishing a message removes its front.
    while (!mStopThread && mOutputStream && !mServiceMessageQueue.empty() &&
           mOutputStream->bytesToWrite() < kHighWater) {
        Message &message = mServiceMessageQueue.front();
        // Only the very first message can go out without a header; a later or longer one of this
        // type is framed like the rest.
        if (message.type == BFPacketTypeContextInfo && !mWroteAnything &&
            message.length <= quint64(kPacketSize)) {
            // The context line opens the connection, written raw.
            mWroteAnything = true;
            if (!writeAll(message.data))
                return streamEnded();
            mServiceMessageQueue.pop_front();
            continue;
        }
        mWroteAnything = true;
        if (!mHeaderWritten) {
            if (message.length > std::numeric_limits<quint32>::max()) {
                qCWarning(lcDeviceLink) << "a payload of" << message.length << "bytes does not fit a message";
                mServiceMessageQueue.pop_front();
                continue;
            }
            if (!writeAll(BFDeviceLink::frameHeader(message.type, quint32(message.length))))
                return streamEnded();
            // Stays true across returns to the event loop, so a half-sent message continues with
            // its payload instead of a second header.
            mHeaderWritten = true;
            mTotalBytesWritten = 0;
        }
        if (mTotalBytesWritten < message.length) {
            // With slices of 2048, a payload of 5000 goes out as 2048, 2048 and 904. The file
            // keeps its own read position, while data is cut at mTotalBytesWritten.
            const quint64 slice =
                std::min<quint64>(message.length - mTotalBytesWritten, quint64(kPacketSize));
            const QByteArray bytes = message.file
                                         ? message.file->read(qint64(slice))
                                         : message.data.mid(qsizetype(mTotalBytesWritten), qsizetype(slice));
            if (bytes.isEmpty() || !writeAll(bytes))
                return streamEnded();
            mTotalBytesWritten += quint64(bytes.size());
            if (mProgressBlock)
                mProgressBlock(quint64(bytes.size()), mTotalBytesWritten, message.length);
        }
        // Stands outside the payload block so that an empty message is finished right after its
        // header.
        if (mTotalBytesWritten >= message.length)
            finishMessage();
    }
}

void BFPacketSender::finishMessage()
{
    // Moved out before the pop, because popping destroys the queue's element while its file and
    // type are still needed below.
    Message message = std::move(mServiceMessageQueue.front());
    mServiceMessageQueue.pop_front();
    mHeaderWritten = false;
    mTotalBytesWritten = 0;
    if (message.file)
        message.file->close();
    switch (message.type) {
    case BFPacketTypeFileData:
        if (mDelegate)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (mDelegate)
                        mDelegate->didFinishedSendingFile();
                },
                Qt::QueuedConnection);
        break;
    case BFPacketTypeDisconnectInfo:
        if (mDelegate)
            mDelegate->didFinishedSendingDiconnectInfo();
        break;
    case BFPacketTypeContextInfo:
    case BFPacketTypeFileName:
    case BFPacketTypeAcceptInfo:
        break;
    default:
        if (mDelegate)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (mDelegate)
                        mDelegate->didFinishedSendingPacket();
                },
                Qt::QueuedConnection);
        break;
    }
}

void BFPacketSender::checkQueue()
{
    // However many messages were counted since the last tick, each enabled setting gives one
    // report.
    if (mNumberOfMessagesDropped > 0 && mDelegate) {
        if (mShouldDropDelayedMessages)
            mDelegate->didDropConsiderableAmountOfPackets(this);
        if (mShouldMonitorNetwork)
            mDelegate->didQueuePackets(this);
    }
    mNumberOfMessagesDropped = 0;
}

void BFPacketSender::watchdogTick()
{
    // A link counts as dead only after a minute in a row with bytes waiting and none of them sent.
    const bool waiting =
        mOutputStream && (mOutputStream->bytesToWrite() > 0 || !mServiceMessageQueue.empty());
    // Any byte sent since the last tick, or nothing left to send, starts the count again; an idle
    // link is therefore never aborted.
    if (!waiting || mBytesWrittenOverall != mWrittenAtLastPoll) {
        mPollCount = 0;
        mWrittenAtLastPoll = mBytesWrittenOverall;
        return;
    }
    if (++mPollCount < kWatchdogTicks)
        return;
    qCWarning(lcDeviceLink) << "the connection to" << mRecieverDevice << "took nothing for a minute";
    mPollCount = 0;
    // Aborting discards the unsent bytes at once; an orderly close would wait for them to be
    // written.
    if (mOutputStream)
        mOutputStream->abort();
    streamEnded();
}

void BFPacketSender::streamEnded()
{
    // Reports the end and changes no state; the queue and timers last until stopStreaming, after
    // which nothing more is reported.
    if (mStopThread)
        return;
    if (mDelegate)
        mDelegate->streamEndOccured(this);
}

void BFPacketSender::stopStreaming()
{
    // May be called repeatedly, and the destructor relies on that. The socket is released from
    // this object's slots but not closed.
    if (mStopThread)
        return;
    mStopThread = true;
    mQueueCheckTimer.stop();
    mOutputStreamPollingTimer.stop();
    for (Message &message : mServiceMessageQueue)
        if (message.file)
            message.file->close();
    mServiceMessageQueue.clear();
    if (mOutputStream)
        disconnect(mOutputStream, nullptr, this, nullptr);
}
