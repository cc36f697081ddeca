/*
 * Prepares sockets for the link and opens the connecting end. An accepted or connected descriptor
 * is made non-blocking, closed on exec and given larger buffers. Connecting uses a blocking socket
 * with a time limit and returns a descriptor the caller owns, or -1 with the reason in errno.
 */
#include "Platform/IPC/IpcSocketOptions.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::ipc {

void enlargeSocketBuffers(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return;
    // A request only: the kernel may grant less, and the link works with smaller buffers, so the
    // results are not checked.
    const int size = 4 * 1024 * 1024;
    ::setsockopt(int(socketDescriptor), SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    ::setsockopt(int(socketDescriptor), SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
}

bool prepareLinkDescriptor(int descriptor)
{
    // The present flags are read first so that setting one keeps the others.
    const int status = ::fcntl(descriptor, F_GETFL);
    if (status < 0 || ::fcntl(descriptor, F_SETFL, status | O_NONBLOCK) < 0)
        return false;
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags < 0 || ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC) < 0)
        return false;
    enlargeSocketBuffers(descriptor);
    return true;
}

// The time-out is split into seconds and microseconds, so 2500 ms becomes 2 s and 500000 µs. A
// time-out of 0 means no limit to the kernel.
int connectToSocketPath(const QString &path, int timeoutMs)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (encoded.size() >= qsizetype(sizeof(address.sun_path))) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    // A blocking connect that waits for room in the listener's queue no longer than the time-out.
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    int result;
    do {
        result = ::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        // Closing may overwrite errno, which the caller needs to learn why connecting failed.
        const int saved = errno;
        ::close(descriptor);
        errno = saved;
        return -1;
    }
    // A zero time lifts the limit again, so it does not apply to later sends on this socket.
    timeout = {};
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    return descriptor;
}

} // namespace platform::ipc
