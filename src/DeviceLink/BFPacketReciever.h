#pragma once

#include "DeviceLink/BFPacket.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QIODevice;
class BFPacketReciever;

class BFPacketRecieverDelegate {
public:
    virtual ~BFPacketRecieverDelegate() = default;
    virtual void didRecievePacket(const BFPacket &packet, BFPacketReciever *reciever) = 0;
    virtual void didFinishedDownloadingFileAtPath(const QString &) {}
    // Before a file's bytes are read: the owner names the file to create (setFileDownloadPath) or leaves
    // it unnamed, and then the bytes are read and thrown away.
    virtual void willInitiateDownloadingFile(BFPacketReciever *) {}
    // A file that was begun and not finished; it has been deleted already.
    virtual void didAbandonFileAtPath(const QString &) {}
    virtual void streamEndOccured(BFPacketReciever *) {}
    virtual void didRecievedAcceptInfo(bool) {}
    virtual void didRecievedDisconnectInfo(BFPacketReciever *) {}
};

// Reads the link's messages from one connection as its bytes arrive, never more than 2048 payload bytes
// at a time. Ordinary payloads are collected up to a limit for their type (a longer one ends the
// connection before anything is allocated for it); file data goes straight into the file its owner
// named, which is created new and never replaces anything. A peer's own file name never chooses a path.
class BFPacketReciever : public QObject {
    Q_OBJECT

public:
    using ProgressBlock = std::function<void(quint64, quint64, quint64)>;

    // Any device serves; a socket's end and errors end the stream too.
    BFPacketReciever(QIODevice *inputStream, QString senderDevice);
    ~BFPacketReciever() override;

    void startRecievingData();
    void stopStreaming();
    void setDownloadProgressBlock(ProgressBlock block) { mProgressBlock = std::move(block); }
    void setFileDownloadPath(const QString &path) { mRecievedfilePath = path; }
    void setDelegate(BFPacketRecieverDelegate *delegate) { mDelegate = delegate; }
    const QString &senderDevice() const { return mSenderDevice; }
    // The name the peer gave for the next file (shown, never used as a path).
    const QString &announcedFileName() const { return mAnnouncedFileName; }

private:
    void readAvailable();
    // Reads as much of the current component as has arrived; false when it must wait for more bytes.
    bool readComponent();
    void beginFile();
    void completeMessage();
    void streamEnded();
    void abandonFile();
    void closeConnection();

    bool mStopThread = false;
    bool mIsDownloadingFile = false;
    bool mEnded = false;
    quint32 mRemoteEventType = 0;
    BFPacketRecieverDelegate *mDelegate = nullptr;
    QString mSenderDevice;
    QPointer<QIODevice> mInputStream;
    quint64 mTotalMessageLength = 0;
    quint64 mReadMessageLength = 0;
    QByteArray mMessageData;
    quint64 mMessageComponentType = 0;
    std::unique_ptr<QFile> mWriteFileHandle;
    QString mRecievedfilePath;
    QString mAnnouncedFileName;
    ProgressBlock mProgressBlock;
};
