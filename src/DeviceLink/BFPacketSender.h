#pragma once

#include "DeviceLink/BFPacket.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include <QTcpSocket>
class BFPacketSender;

class BFPacketSenderDelegate {
public:
    virtual ~BFPacketSenderDelegate() = default;
    virtual void didDropConsiderableAmountOfPackets(BFPacketSender *) {}
    virtual void didQueuePackets(BFPacketSender *) {}
    virtual void streamEndOccured(BFPacketSender *) {}
    virtual void didFinishedSendingPacket() {}
    virtual void didFinishedSendingFile() {}
    virtual void didFinishedSendingDiconnectInfo() {}
};

// Writes the link's messages to one connection, in the order they were handed in, a slice of at most
// 2048 payload bytes at a time and only while the connection keeps up, so a large payload never sits in
// memory twice and a file is never read whole. Runs on the connection's thread through its events.
class BFPacketSender : public QObject {
    Q_OBJECT

public:
    // (bytes written now, payload bytes written so far, payload length)
    using ProgressBlock = std::function<void(quint64, quint64, quint64)>;

    BFPacketSender(QTcpSocket *outputStream, QString recieverDevice);
    ~BFPacketSender() override;

    void sendPacket(const BFPacket &packet, ProgressBlock progress = {});
    // The file's name, then its bytes; false (and nothing sent) when it cannot be read or its size does not
    // fit the length field.
    bool sendFileAtPath(const QString &path, ProgressBlock progress = {});
    void stopStreaming();

    bool shouldDropDelayedMessages() const { return mShouldDropDelayedMessages; }
    void setShouldDropDelayedMessages(bool drop);
    bool shouldMonitorNetwork() const { return mShouldMonitorNetwork; }
    void setShouldMonitorNetwork(bool monitor);
    void setDelegate(BFPacketSenderDelegate *delegate) { mDelegate = delegate; }
    const QString &recieverDevice() const { return mRecieverDevice; }
    // Messages handed in and not yet written whole.
    qsizetype queuedMessages() const { return qsizetype(mServiceMessageQueue.size()); }

private:
    struct Message {
        quint32 type = 0;
        quint64 length = 0;
        QByteArray data;
        std::shared_ptr<QFile> file;
        bool followedByFile = false;
    };

    void queue(Message message);
    void writeNextComponents();
    bool writeAll(const QByteArray &bytes);
    void finishMessage();
    void checkQueue();
    void watchdogTick();
    void streamEnded();

    bool mShouldDropDelayedMessages = false;
    bool mShouldMonitorNetwork = false;
    bool mStopThread = false;
    BFPacketSenderDelegate *mDelegate = nullptr;
    QString mRecieverDevice;
    QPointer<QTcpSocket> mOutputStream;
    std::deque<Message> mServiceMessageQueue;
    quint64 mTotalBytesWritten = 0;
    bool mHeaderWritten = false;
    bool mWroteAnything = false;
    quint64 mNumberOfMessagesDropped = 0;
    QString mSendFilePath;
    ProgressBlock mProgressBlock;
    QTimer mQueueCheckTimer;
    QTimer mOutputStreamPollingTimer;
    quint64 mPollCount = 0;
    quint64 mWrittenAtLastPoll = 0;
    quint64 mBytesWrittenOverall = 0;
};
