/*
 * Asks the kernel who holds the other end of a socket and accepts that peer only if its user id
 * matches the given one. A failed query yields an unknown peer.
 */
#include "Platform/IPC/IpcPeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace platform::ipc {

PeerCredentials peerCredentials(qintptr socketDescriptor)
{
    PeerCredentials peer;
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (socketDescriptor < 0 ||
        ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof(credentials))
        return peer;
    peer.known = true;
    peer.processId = credentials.pid;
    peer.userId = credentials.uid;
    peer.groupId = credentials.gid;
    return peer;
}

bool acceptsPeer(const PeerCredentials &peer, uint ownUserId)
{
    // An unknown peer carries user id 0, which would match a process running as root, so known
    // must be tested too.
    return peer.known && peer.userId == ownUserId;
}

uint effectiveUserId()
{
    return ::geteuid();
}

} // namespace platform::ipc
