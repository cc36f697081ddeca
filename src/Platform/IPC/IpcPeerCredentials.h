#pragma once

#include <QtGlobal>

namespace platform::ipc {

// Who is at the other end of a local socket, as the kernel reports it.
struct PeerCredentials {
    bool known = false;
    qint64 processId = 0;
    uint userId = 0;
    uint groupId = 0;
};

PeerCredentials peerCredentials(qintptr socketDescriptor);

// Only the same user may use the link; a peer the kernel cannot name is refused too.
bool acceptsPeer(const PeerCredentials &peer, uint ownUserId);

uint effectiveUserId();

} // namespace platform::ipc
