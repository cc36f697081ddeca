/*
 * Registers a name as a listening local socket and turns each accepted descriptor into a
 * connection that serves the root object. Registration resolves the path, probes any socket
 * already there, and only then listens. Accepted descriptors pass from the listener to accept,
 * which checks the peer's user before a connection exists. The server holds the connections until
 * they die or it is invalidated.
 */
#include "Platform/IPC/IpcServer.h"

#include "Platform/IPC/IpcConnection.h"
#include "Platform/IPC/IpcExportedObject.h"
#include "Platform/IPC/IpcLogging.h"
#include "Platform/IPC/IpcPeerCredentials.h"
#include "Platform/IPC/IpcRuntimeFolder.h"
#include "Platform/IPC/IpcSocketOptions.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <functional>
#include <unistd.h>

namespace platform {

namespace {
// Hands accepted descriptors over as they are, without a QLocalSocket of their own: the connection reads
// and writes them directly.
class DescriptorServer : public QLocalServer {
public:
    using QLocalServer::QLocalServer;
    std::function<void(int)> accepted;

protected:
    void incomingConnection(quintptr socketDescriptor) override { accepted(int(socketDescriptor)); }
};
} // namespace

std::shared_ptr<IpcServer>
IpcServer::registerName(const QString &name, std::shared_ptr<const IpcExportedObject> root, Error *error)
{
    const QString path = ipc::socketPathForName(name, error);
    if (path.isEmpty())
        return nullptr;

    // A file at the path may belong to a live server or be a leftover, and only connecting tells
    // which. The probe can block the caller for up to a second.
    if (QFile::exists(path)) {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(1000)) {
            probe.abort();
            if (error)
                *error = Error::withDescription(
                    ipc::kIpcErrorDomain, 4, QStringLiteral("%1 is registered by another process").arg(name));
            return nullptr;
        }
        // Left behind by a process that ended without giving the name up.
        QLocalServer::removeServer(path);
    }

    std::shared_ptr<IpcServer> server(new IpcServer);
    server->mName = name;
    server->mSocketPath = path;
    server->mRoot = std::move(root);
    auto *listener = new DescriptorServer(server.get());
    server->mServer = listener;
    // Has to come before listen, which applies the access option when it creates the socket.
    server->mServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->mServer->listen(path)) {
        if (error)
            *error = Error::withDescription(
                ipc::kIpcErrorDomain, 4,
                QStringLiteral("cannot register %1: %2").arg(name, server->mServer->errorString()));
        return nullptr;
    }
    IpcServer *raw = server.get();
    // The callback is set in time because the listener reports connections from the event loop,
    // which has not run since listen. It holds a plain pointer, as a shared one would make the
    // server keep itself alive.
    listener->accepted = [raw](int descriptor) { raw->accept(descriptor); };
    return server;
}

IpcServer::~IpcServer()
{
    invalidate();
}

// May be called more than once: the destructor calls it again and then finds no listener and an
// empty list.
void IpcServer::invalidate()
{
    if (mServer) {
        mServer->close();
        delete mServer;
        mServer = nullptr;
    }
    // The list is moved out first, so that a handler running while a connection is closed cannot
    // change the list being walked.
    auto connections = std::move(mConnections);
    mConnections.clear();
    for (const auto &connection : connections)
        connection->invalidate();
}

// Owns the descriptor from here on: a refused one is closed, an accepted one goes to its
// connection. The root object and the limits are set before the connection is announced, so
// listeners receive it configured.
void IpcServer::accept(int descriptor)
{
    const ipc::PeerCredentials peer = ipc::peerCredentials(descriptor);
    if (!ipc::acceptsPeer(peer, ipc::effectiveUserId()) || !ipc::prepareLinkDescriptor(descriptor)) {
        qCWarning(lcIpc) << "refused a connection to" << mName << "from user" << peer.userId << "process"
                         << peer.processId;
        ::close(descriptor);
        return;
    }
    auto connection = std::make_shared<IpcConnection>(IpcConnection::Token{}, descriptor, peer);
    connection->setRootObject(mRoot);
    connection->setReplyTimeout(mReplyTimeoutMs);
    connection->setMaximumFrameSize(mMaximumFrameSize);
    IpcConnection *raw = connection.get();
    connect(raw, &IpcConnection::connectionDidDie, this, [this, raw] {
        // Released after the death has been told to everyone.
        QTimer::singleShot(0, this, [this, raw] {
            // Erasing may drop the last reference and destroy the connection, which must not
            // happen inside its own signal. If the server goes first, the timer's context cancels
            // this call.
            std::erase_if(mConnections, [raw](const auto &c) { return c.get() == raw; });
        });
    });
    mConnections.push_back(connection);
    emit connectionAccepted(connection);
}

} // namespace platform
