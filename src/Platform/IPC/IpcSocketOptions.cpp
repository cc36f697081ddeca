#include "Platform/IPC/IpcSocketOptions.h"

#include <sys/socket.h>

namespace platform::ipc {

void enlargeSocketBuffers(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return;
    const int size = 4 * 1024 * 1024;
    ::setsockopt(int(socketDescriptor), SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    ::setsockopt(int(socketDescriptor), SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
}

} // namespace platform::ipc
