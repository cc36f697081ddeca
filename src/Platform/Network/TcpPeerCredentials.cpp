/*
 * Finds which user id owns a TCP socket on this machine, either the far end of a loopback
 * connection or a listener on a port. For a connection, both addresses are first turned into the
 * kernel's word layout, then netlink is asked about the one socket, and the /proc tables are
 * searched if that gives nothing. The listener lookup reads only the IPv4 /proc table. No state is
 * kept between calls, and an empty optional stands for every kind of failure as well as for no
 * match.
 */
#include "Platform/Network/TcpPeerCredentials.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// The address as the kernel's tables hold it: IPv4 in the first word, IPv6 in all four, and an IPv4
// address that came over an IPv6 socket as its mapped form.
struct KernelAddress {
    int family = AF_UNSPEC;
    quint32 words[4] = {0, 0, 0, 0};
};

// Converts to the word layout that both lookups compare against, or gives nothing for an address
// that is neither IPv4 nor IPv6.
std::optional<KernelAddress> kernelAddressOf(const QHostAddress &address)
{
    KernelAddress kernel;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        kernel.family = AF_INET;
        kernel.words[0] = htonl(v4);
        return kernel;
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    kernel.family = AF_INET6;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(kernel.words, bytes.c, sizeof kernel.words);
    return kernel;
}

// The kernel's answer for the one socket with that four-tuple (family, its own address and port, its
// peer's), or nothing.
std::optional<uint> askSockDiag(const KernelAddress &source, quint16 sourcePort,
                                const KernelAddress &destination, quint16 destinationPort)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // Without the dump flag this asks for a single socket by its exact addresses and ports, not
    // for a listing to filter.
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = quint8(source.family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0U;
    // Ports arrive in host order and go out in network order; the address words are in network
    // order already and are copied as they are.
    message.request.id.idiag_sport = htons(sourcePort);
    message.request.id.idiag_dport = htons(destinationPort);
    std::memcpy(message.request.id.idiag_src, source.words, sizeof source.words);
    std::memcpy(message.request.id.idiag_dst, destination.words, sizeof destination.words);
    // The cookie would pin one particular socket instance; this value tells the kernel to match on
    // addresses and ports alone.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    // Stays empty on a failed send, a failed receive, an error reply or a mismatch, so all of them
    // reach the one close below.
    std::optional<uint> owner;
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) ==
        ssize_t(sizeof message)) {
        alignas(nlmsghdr) char reply[8192];
        ssize_t length;
        do
            length = ::recv(fd, reply, sizeof reply, 0);
        while (length < 0 && errno == EINTR);
        // The length test comes first because a failed recv leaves -1, which would turn into a
        // huge size in the cast. Only the first message is examined, as each way through the body
        // ends in a break.
        for (auto *part = reinterpret_cast<nlmsghdr *>(reply); length > 0 && NLMSG_OK(part, size_t(length));
             part = NLMSG_NEXT(part, length)) {
            if (part->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                part->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                break;
            const auto *found = static_cast<const inet_diag_msg *>(NLMSG_DATA(part));
            // All four parts must match before the user id is believed. A socket merely listening
            // on the same port has no peer and so fails the comparison.
            if (found->id.idiag_sport == htons(sourcePort) &&
                found->id.idiag_dport == htons(destinationPort) &&
                std::memcmp(found->id.idiag_src, source.words, sizeof source.words) == 0 &&
                std::memcmp(found->id.idiag_dst, destination.words, sizeof destination.words) == 0)
                owner = found->idiag_uid;
            break;
        }
    }
    ::close(fd);
    return owner;
}

// /proc/net/tcp or tcp6: "sl local_address rem_address st ... uid ...", addresses as the kernel's words
// in hexadecimal (host order of each 32-bit word) and ports in hexadecimal.
std::optional<uint> readProcTable(const KernelAddress &source, quint16 sourcePort,
                                  const KernelAddress &destination, quint16 destinationPort)
{
    QFile table(source.family == AF_INET ? QStringLiteral("/proc/net/tcp")
                                         : QStringLiteral("/proc/net/tcp6"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    const int words = source.family == AF_INET ? 1 : 4;
    const auto text = [words](const KernelAddress &address, quint16 port) {
        QByteArray out;
        for (int i = 0; i < words; ++i)
            out += QByteArray::number(address.words[i], 16).rightJustified(8, '0').toUpper();
        return out + ':' + QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
    };
    const QByteArray own = text(source, sourcePort);
    const QByteArray peer = text(destination, destinationPort);
    // The first line holds the column titles.
    table.readLine();
    while (!table.atEnd()) {
        // Collapsing the padding gives fixed positions: 1 is the local end, 2 the remote end, 7
        // the user id.
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() > 7 && fields.at(1) == own && fields.at(2) == peer) {
            bool number = false;
            const uint uid = fields.at(7).toUInt(&number);
            if (number)
                return uid;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<uint> loopbackTcpListenerUserId(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The colon and four digits keep the match to the whole port field: port 80 becomes ":0050".
    const QByteArray suffix = ':' + QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
    table.readLine();
    while (!table.atEnd()) {
        // "sl local rem st ... uid": state 0A is a listening socket.
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() <= 7 || fields.at(3) != "0A" || !fields.at(1).endsWith(suffix))
            continue;
        const QByteArray address = fields.at(1).left(fields.at(1).size() - suffix.size());
        if (address != "0100007F" && address != "00000000")
            continue;
        bool number = false;
        const uint uid = fields.at(7).toUInt(&number);
        if (number)
            return uid;
    }
    return std::nullopt;
}

std::optional<uint> loopbackTcpPeerUserId(const QHostAddress &localAddress, quint16 localPort,
                                          const QHostAddress &remoteAddress, quint16 remotePort)
{
    if (!localAddress.isLoopback() || !remoteAddress.isLoopback())
        return std::nullopt;
    const std::optional<KernelAddress> local = kernelAddressOf(localAddress);
    const std::optional<KernelAddress> remote = kernelAddressOf(remoteAddress);
    // Both ends must be of one family, since a single family value selects the socket in the
    // request and the table to read.
    if (!local || !remote || local->family != remote->family)
        return std::nullopt;
    // The peer's socket: its own end is our remote one.
    if (const std::optional<uint> owner = askSockDiag(*remote, remotePort, *local, localPort))
        return owner;
    // Also reached when netlink did answer but had no matching socket. The test above looks at
    // whether there is a value, so user id 0 counts as found.
    return readProcTable(*remote, remotePort, *local, localPort);
}

} // namespace platform
