#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/IPC/IpcFrame.h"
#include "Platform/IPC/IpcPeerCredentials.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>

class QEventLoop;
class QTimer;
class QSocketNotifier;

namespace platform {

class IpcExportedObject;

// The answer of a call: the peer's value, or why there is none (refused, timed out, the link died).
struct IpcReply {
    bool ok = false;
    QVariant value;
    QString error;

    explicit operator bool() const { return ok; }
};

// One end of a link over a local socket, used on the thread that made it (the main thread). The socket is
// read and written directly, frames straight into their buffers and large data straight from the caller's
// arrays, so a capture's image is copied only by the system on its way. Calls are
// synchronous: call() waits in an event loop of its own, so calls the peer makes meanwhile (on this
// connection or any other) are served, as the two applications call each other back in the middle of a
// call; the person's keys and clicks wait until the call is over. A call fails when the reply has not
// come within the reply time-out, and every waiting call fails at once when the peer goes away.
//
// A frame longer than the maximum, or one that is not a message of the link, closes this connection only.
class IpcConnection : public QObject, public std::enable_shared_from_this<IpcConnection> {
    Q_OBJECT

public:
    static constexpr int kDefaultReplyTimeoutMs = 30000;

    // The connection registered under the name in this user's runtime folder; null when nothing is
    // registered there or it does not belong to this user.
    static std::shared_ptr<IpcConnection> connectToName(const QString &name, Error *error = nullptr);

    ~IpcConnection() override;

    bool isValid() const { return mValid; }
    // Closes the link; waiting calls fail and connectionDidDie is emitted (once, as for a peer that died).
    void invalidate();

    IpcReply call(const QString &operation, const QVariantList &arguments = {});
    // The same call without waiting: finished runs later on this thread with the reply, or with a failure
    // once timeoutMs have passed without one (a negative time-out waits as long as the link lives), the
    // link died or the call could not be sent. It always runs, once, never from inside this function.
    void callAsync(const QString &operation, const QVariantList &arguments, int timeoutMs,
                   std::function<void(const IpcReply &reply)> finished);

    // For an operation being served: runs then once its answer has reached the peer and the peer has come
    // back to its own event loop from the call that waited for it (so what then sends, on any link, finds
    // the caller past that call). then is told false when the link dies first. False, and then never
    // runs, outside a served call.
    static bool whenServedCallHasReturned(std::function<void(bool returned)> then);

    // The operations this end may send (the peer's protocol); empty allows any.
    void setProtocol(const QStringList &operations) { mProtocol = operations; }
    bool protocolContains(const QString &operation) const;
    // What this end serves to calls from the peer; none refuses every call.
    void setRootObject(std::shared_ptr<const IpcExportedObject> root) { mRoot = std::move(root); }

    void setReplyTimeout(int milliseconds) { mReplyTimeoutMs = milliseconds; }
    int replyTimeout() const { return mReplyTimeoutMs; }
    void setMaximumFrameSize(qint64 bytes);
    // What waits to be written to the peer: beyond the frame being written, a peer that lets more than
    // kMostQueuedBytes pile up is dropped as one that does not read.
    qint64 queuedBytes() const { return mOutgoingBytes; }
    static constexpr qint64 kMostQueuedBytes = 4 * 1024 * 1024;

    const ipc::PeerCredentials &peer() const { return mPeer; }

signals:
    void connectionDidDie();

private:
    struct Token {};
    friend class IpcServer;

public:
    // Takes over the connected descriptor.
    IpcConnection(Token, int descriptor, ipc::PeerCredentials peer);

private:
    struct Pending {
        bool done = false;
        IpcReply reply;
        // A synchronous call waits in its loop; an asynchronous one owns its pending entry and is told.
        QEventLoop *loop = nullptr;
        std::function<void(const IpcReply &)> finished;
        QTimer *timer = nullptr;
    };

    // Ends a pending call with its reply: wakes a waiting call, or tells and frees an asynchronous one.
    static void complete(Pending *pending, IpcReply reply);

    void readAvailable();
    void handleFrame(QByteArray body, std::vector<int> descriptors);
    void scheduleIncoming();
    void serveIncoming();
    void send(const QVariantMap &message);
    // Asks the peer to answer once it has read all sent before and is back in its event loop.
    void sendCatchUp(std::function<void(bool returned)> then);
    void queueFrame(QList<QByteArray> pieces, IpcSharedMemories shared = {});
    // The frame of a call, with the shared memory it names.
    bool encodeCall(qint64 id, const QString &operation, const QVariantList &arguments,
                    QList<QByteArray> &frame, IpcSharedMemories &shared, QString *error) const;
    // Writes what the socket takes now; false when writing failed.
    bool writePending();
    void closeDescriptor();
    // Frees every queued piece and the frame being read.
    void releaseOutgoing();
    void die(const QString &reason, bool closeSocket);

    int mDescriptor = -1;
    QSocketNotifier *mReadNotifier = nullptr;
    QSocketNotifier *mWriteNotifier = nullptr;
    // Pieces of frames not yet written, and how much of the first one has been.
    std::deque<QByteArray> mOutgoing;
    qsizetype mOutgoingOffset = 0;
    qint64 mOutgoingBytes = 0;
    // The frames of those pieces, in order: how many pieces and bytes of each are still queued.
    struct QueuedFrame {
        qsizetype pieces = 0;
        qint64 bytes = 0;
        // Its shared memory goes as descriptors with its first bytes, and is held until then.
        IpcSharedMemories shared;
        bool started = false;
    };
    qsizetype mFramesWithShared = 0;
    std::deque<QueuedFrame> mOutgoingFrames;
    static constexpr qsizetype kMostQueuedPieces = 8192;
    ipc::PeerCredentials mPeer;
    IpcFrameReader mReader;
    qint64 mMaximumFrameSize = ipcframe::kDefaultMaximumSize;
    bool mValid = true;
    bool mServeScheduled = false;
    bool mDropping = false;
    int mReplyTimeoutMs = kDefaultReplyTimeoutMs;
    qint64 mNextCallId = 0;
    QHash<qint64, Pending *> mPending;
    QQueue<QVariantMap> mIncoming;
    QStringList mProtocol;
    std::shared_ptr<const IpcExportedObject> mRoot;
};

} // namespace platform
