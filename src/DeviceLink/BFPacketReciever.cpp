/*
 * Turns a byte stream into messages framed as a 4-byte type, a 4-byte length and a payload, both
 * numbers little-endian. Arriving bytes drive readAvailable, which repeats readComponent until it
 * must wait; completeMessage then hands the result to the delegate. File data goes to disk through
 * beginFile, and abandonFile deletes what was left incomplete. Delegate calls may stop the
 * reciever midway, so mStopThread and mEnded are checked again after them.
 */
#include "DeviceLink/BFPacketReciever.h"

#include "DeviceLink/BFDeviceLinkConstants.h"
#include "DeviceLink/BFDeviceLinkLogging.h"

#include <QAbstractSocket>
#include <QFileInfo>
#include <QtEndian>

BFPacketReciever::BFPacketReciever(QIODevice *inputStream, QString senderDevice)
    : mSenderDevice(std::move(senderDevice)), mInputStream(inputStream)
{
}

BFPacketReciever::~BFPacketReciever()
{
    // Cleared first so that the abandonFile inside stopStreaming makes no call to an owner that
    // may itself be going away.
    mDelegate = nullptr;
    stopStreaming();
}

void BFPacketReciever::startRecievingData()
{
    if (!mInputStream)
        return;
    connect(mInputStream, &QIODevice::readyRead, this, &BFPacketReciever::readAvailable);
    // Bytes that came behind the context line are already waiting.
    QMetaObject::invokeMethod(this, &BFPacketReciever::readAvailable, Qt::QueuedConnection);
    auto *socket = qobject_cast<QAbstractSocket *>(mInputStream.data());
    if (!socket)
        return;
    // Bytes still buffered are read before the end is reported, so a last message sent just before
    // closing is delivered.
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
        readAvailable();
        streamEnded();
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A close by the peer is left to the disconnected signal, which follows this error.
        if (error != QAbstractSocket::RemoteHostClosedError) {
            readAvailable();
            streamEnded();
        }
    });
    // A socket that is already closed emits no further disconnected signal. This call is queued
    // behind the queued readAvailable, so waiting bytes are handled first.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        QMetaObject::invokeMethod(this, &BFPacketReciever::streamEnded, Qt::QueuedConnection);
}

void BFPacketReciever::stopStreaming()
{
    // Also ends a readAvailable loop further up the stack when a delegate calls this from a
    // callback. It is never reset, so a stopped reciever cannot be started again.
    mStopThread = true;
    if (mInputStream)
        disconnect(mInputStream, nullptr, this, nullptr);
    // A file cut short is never left behind.
    abandonFile();
}

void BFPacketReciever::readAvailable()
{
    while (!mStopThread && !mEnded && mInputStream && readComponent()) {
    }
}

bool BFPacketReciever::readComponent()
{
    // The component is 0 for the type, 1 for the length and 2 for the payload. A header value is
    // taken only when all four bytes are there, so a partial one stays in the device: 05 00 00 00
    // reads as 5.
    switch (mMessageComponentType) {
    case 0:
    case 1: {
        if (mInputStream->bytesAvailable() < 4)
            return false;
        char bytes[4];
        if (mInputStream->read(bytes, 4) != 4) {
            streamEnded();
            return false;
        }
        const quint32 value = qFromLittleEndian<quint32>(bytes);
        if (mMessageComponentType == 0) {
            mRemoteEventType = value;
            mMessageComponentType = 1;
            return true;
        }
        mTotalMessageLength = value;
        mReadMessageLength = 0;
        mMessageData.clear();
        if (mTotalMessageLength > BFDeviceLink::maximumPayload(mRemoteEventType)) {
            qCWarning(lcDeviceLink) << "a message of type" << mRemoteEventType << "announces"
                                    << mTotalMessageLength
                                    << "bytes, more than it may carry; the connection ends";
            closeConnection();
            // Aborting a socket may already have ended the stream through its disconnected signal;
            // mEnded then makes this call do nothing. For other devices the end is reported here.
            streamEnded();
            return false;
        }
        if (mRemoteEventType == BFPacketTypeFileData)
            beginFile();
        if (mEnded || mStopThread)
            return false;
        // Set before completeMessage, which puts it back to 0 for the next header; the other way
        // round, the next type would be read as payload.
        mMessageComponentType = 2;
        // An empty payload is complete as soon as its length is known.
        if (mTotalMessageLength == 0)
            completeMessage();
        return true;
    }
    default: {
        // Never reads past the current message, since the next header may follow directly: with
        // slices of 2048, a payload of 5000 takes at least three reads, 2048, 2048 and 904.
        const qint64 wanted =
            qint64(std::min<quint64>(mTotalMessageLength - mReadMessageLength, quint64(kPacketSize)));
        if (mInputStream->bytesAvailable() <= 0)
            return false;
        const QByteArray bytes = mInputStream->read(wanted);
        if (bytes.isEmpty())
            return false;
        mReadMessageLength += quint64(bytes.size());
        if (mRemoteEventType == BFPacketTypeFileData) {
            // Without an open file the bytes are still counted, which keeps the stream aligned on
            // the next header.
            if (mWriteFileHandle && mWriteFileHandle->write(bytes) != bytes.size()) {
                qCWarning(lcDeviceLink) << "cannot write the received file" << mRecievedfilePath;
                closeConnection();
                streamEnded();
                return false;
            }
            if (mProgressBlock)
                mProgressBlock(quint64(bytes.size()), mReadMessageLength, mTotalMessageLength);
        } else {
            mMessageData.append(bytes);
        }
        if (mReadMessageLength == mTotalMessageLength)
            completeMessage();
        return true;
    }
    }
}

void BFPacketReciever::beginFile()
{
    // Forgets any earlier path, so setFileDownloadPath counts only when called from within
    // willInitiateDownloadingFile.
    mRecievedfilePath.clear();
    if (mDelegate)
        mDelegate->willInitiateDownloadingFile(this);
    if (mEnded || mStopThread || mRecievedfilePath.isEmpty())
        return; // nobody wants the file: its bytes are read and dropped
    auto file = std::make_unique<QFile>(mRecievedfilePath);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCWarning(lcDeviceLink) << "cannot create the received file" << mRecievedfilePath
                                << file->errorString();
        const QString path = mRecievedfilePath;
        mRecievedfilePath.clear();
        // mIsDownloadingFile is still false here, so the abandonFile run by streamEnded stays
        // silent and the delegate hears of this path once.
        if (mDelegate)
            mDelegate->didAbandonFileAtPath(path);
        closeConnection();
        streamEnded();
        return;
    }
    mWriteFileHandle = std::move(file);
    mIsDownloadingFile = true;
}

void BFPacketReciever::completeMessage()
{
    // The state is reset before any delegate call, so a callback finds the reciever ready for the
    // next header.
    mMessageComponentType = 0;
    const quint32 type = mRemoteEventType;
    const QByteArray payload = std::exchange(mMessageData, QByteArray());
    switch (type) {
    case BFPacketTypeFileData: {
        if (!mWriteFileHandle)
            break;
        const bool flushed = mWriteFileHandle->flush();
        mWriteFileHandle->close();
        mWriteFileHandle.reset();
        // With the flag cleared and the path taken out, a stopStreaming from the callback below
        // cannot delete the finished file.
        mIsDownloadingFile = false;
        const QString path = std::exchange(mRecievedfilePath, QString());
        if (!flushed) {
            QFile::remove(path);
            if (mDelegate)
                mDelegate->didAbandonFileAtPath(path);
            break;
        }
        if (mDelegate)
            mDelegate->didFinishedDownloadingFileAtPath(path);
        break;
    }
    case BFPacketTypeAcceptInfo:
        // Any text other than kConnectionRejected counts as acceptance, an empty one included.
        if (mDelegate)
            mDelegate->didRecievedAcceptInfo(QString::fromUtf8(payload) != kConnectionRejected);
        break;
    case BFPacketTypeDisconnectInfo:
        if (mDelegate)
            mDelegate->didRecievedDisconnectInfo(this);
        break;
    case BFPacketTypeFileName:
        // Strips directories from the peer's text: "a/b/c.txt" is kept as "c.txt".
        mAnnouncedFileName = QFileInfo(QString::fromUtf8(payload)).fileName();
        break;
    default:
        if (mDelegate)
            mDelegate->didRecievePacket(BFPacket(type, payload), this);
        break;
    }
}

void BFPacketReciever::abandonFile()
{
    if (!mIsDownloadingFile)
        return;
    mIsDownloadingFile = false;
    if (mWriteFileHandle) {
        mWriteFileHandle->close();
        mWriteFileHandle->remove();
        mWriteFileHandle.reset();
    }
    const QString path = std::exchange(mRecievedfilePath, QString());
    if (mDelegate)
        mDelegate->didAbandonFileAtPath(path);
}

void BFPacketReciever::closeConnection()
{
    if (auto *socket = qobject_cast<QAbstractSocket *>(mInputStream.data()))
        socket->abort();
    else if (mInputStream)
        mInputStream->close();
}

void BFPacketReciever::streamEnded()
{
    // The end is reported at most once, and not at all after stopStreaming. An incomplete file is
    // abandoned first, so the delegate learns of it before the end.
    if (mEnded || mStopThread)
        return;
    mEnded = true;
    abandonFile();
    if (mDelegate)
        mDelegate->streamEndOccured(this);
}
