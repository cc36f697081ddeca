/*
 * Gives the link tests both ends of a real connection inside one process, and a way to collect a
 * known number of bytes from an end. open() must have returned true before far is used, which is
 * null until then. Both waits are bounded, so a failure shows as false or as a short result.
 */
#pragma once

#include "support/TestSupport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

// Two ends of one TCP connection on the loopback address.
struct LoopbackPair {
    std::unique_ptr<QTcpSocket> near = std::make_unique<QTcpSocket>();
    std::unique_ptr<QTcpSocket> far;

    bool open()
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        near->connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!testsupport::spinUntil([&] {
                return server.hasPendingConnections() && near->state() == QAbstractSocket::ConnectedState;
            }))
            return false;
        far.reset(server.nextPendingConnection());
        // The accepted socket is a child of the local server, which would delete it when open()
        // returns; without a parent it belongs to far alone.
        far->setParent(nullptr);
        return bool(far);
    }
};

// Reads from a socket until the count of bytes has come.
inline QByteArray readExactly(QTcpSocket &socket, qint64 count, int timeoutMs = 20000)
{
    QByteArray bytes;
    testsupport::spinUntil(
        [&] {
            // Asks only for what is still missing, so bytes of a following message stay in the
            // socket. On a timeout the caller gets fewer bytes than it asked for.
            bytes.append(socket.read(count - bytes.size()));
            return bytes.size() >= count;
        },
        timeoutMs);
    return bytes;
}
