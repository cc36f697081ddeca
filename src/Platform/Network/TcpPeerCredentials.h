#pragma once

#include <QHostAddress>

#include <optional>

namespace platform {

// The user owning the other end of a TCP connection on this machine's loopback, as the kernel reports it:
// the socket whose own address and port are the connection's remote ones and whose peer is the local
// end. Asked of the kernel's socket table through NETLINK_SOCK_DIAG (no privilege needed), with
// /proc/net/tcp and tcp6 read where netlink is not answered. Nothing for a connection that is not a
// loopback one or whose other end is not found (closed meanwhile): such a peer counts as unknown.
std::optional<uint> loopbackTcpPeerUserId(const QHostAddress &localAddress, quint16 localPort,
                                          const QHostAddress &remoteAddress, quint16 remotePort);

// The user owning the socket that listens on the port of 127.0.0.1 (or of every address), from
// /proc/net/tcp; nothing when none listens there.
std::optional<uint> loopbackTcpListenerUserId(quint16 port);

} // namespace platform
