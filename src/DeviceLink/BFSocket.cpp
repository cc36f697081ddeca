/*
 * Listens for TCP connections and passes each one to the delegate, or drops it when there is none.
 * A separate helper reads the opening line of a connection up to a delimiter, within a time and
 * length limit, and reports it through a handler. It consumes nothing after the delimiter, so
 * framed messages sent right behind the line remain for the next reader.
 */
#include "DeviceLink/BFSocket.h"

#include "DeviceLink/BFDeviceLinkConstants.h"
#include "DeviceLink/BFDeviceLinkLogging.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

BFSocket::BFSocket() = default;

BFSocket::~BFSocket()
{
    closeSocket();
}

bool BFSocket::acceptOnPort(quint16 port, const QHostAddress &address)
{
    closeSocket();
    auto *server = new QTcpServer(this);
    if (!server->listen(address, port)) {
        qCWarning(lcDeviceLink) << "cannot listen for the link:" << server->errorString();
        delete server;
        return false;
    }
    // Read back from the server because port 0 lets the system choose one.
    mPort = server->serverPort();
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        // One signal may stand for several waiting connections, so all are taken.
        while (QTcpSocket *connection = server->nextPendingConnection()) {
            // The server is the socket's parent and would delete it along with itself; from here
            // the delegate has to manage its lifetime.
            connection->setParent(nullptr);
            if (mDelegate)
                mDelegate->socketDidAcceptNewSocket(this, connection);
            else
                closeSocketWithDescriptor(connection);
        }
    });
    mListeningSocket = server;
    return true;
}

void BFSocket::closeSocket()
{
    if (mListeningSocket) {
        mListeningSocket->close();
        // Deferred because this may be called from the server's own newConnection handler.
        mListeningSocket->deleteLater();
    }
    mListeningSocket = nullptr;
}

void BFSocket::closeSocketWithDescriptor(QTcpSocket *connection)
{
    if (!connection)
        return;
    // Slots are detached first, so the abort does not set off handlers still attached to the
    // connection.
    connection->disconnect();
    connection->abort();
    connection->deleteLater();
}

void BFSocket::readContextInfoFromSocket(QTcpSocket *connection, ContextInfoHandler handler, int timeOutMs,
                                         qsizetype maximumLength)
{
    struct Reading {
        QByteArray line;
        bool done = false;
        QMetaObject::Connection readyRead, disconnected, errored;
        QPointer<QTimer> timer;
    };
    auto reading = std::make_shared<Reading>();
    QPointer<QTcpSocket> socket(connection);
    const auto finish = [reading, socket, handler](std::optional<QByteArray> line) {
        // Timeout, read and disconnect can each get here; the first one wins and the handler runs
        // once.
        if (reading->done)
            return;
        reading->done = true;
        if (reading->timer) {
            reading->timer->stop();
            reading->timer->deleteLater();
        }
        QObject::disconnect(reading->readyRead);
        QObject::disconnect(reading->disconnected);
        QObject::disconnect(reading->errored);
        if (!line && socket)
            socket->abort();
        handler(std::move(line));
    };
    const auto read = [reading, socket, finish, maximumLength] {
        if (reading->done || !socket)
            return;
        char byte = 0;
        while (socket->bytesAvailable() > 0 && socket->getChar(&byte)) {
            if (byte == kContextInfoDelimeter)
                return finish(reading->line);
            // With a maximum of 3, "abc" and the delimiter pass, while a fourth ordinary byte
            // fails.
            if (reading->line.size() >= maximumLength) {
                qCWarning(lcDeviceLink) << "a peer's opening line is longer than" << maximumLength << "bytes";
                return finish(std::nullopt);
            }
            reading->line.append(byte);
        }
        // A connection that closes without a delimiter yields what had arrived, possibly an empty
        // line, rather than nullopt.
        if (socket->state() != QAbstractSocket::ConnectedState)
            finish(reading->line);
    };
    reading->timer = new QTimer(connection);
    reading->timer->setSingleShot(true);
    QObject::connect(reading->timer, &QTimer::timeout, connection, [finish] {
        qCWarning(lcDeviceLink) << "a peer sent no complete opening line in time";
        finish(std::nullopt);
    });
    reading->readyRead = QObject::connect(connection, &QTcpSocket::readyRead, connection, read);
    reading->disconnected = QObject::connect(connection, &QTcpSocket::disconnected, connection, read);
    reading->errored = QObject::connect(connection, &QTcpSocket::errorOccurred, connection, read);
    reading->timer->start(timeOutMs);
    // Bytes that arrived before the signals were connected raise no new readyRead. Queuing this
    // first read also means the handler never runs before this function returns.
    QMetaObject::invokeMethod(connection, read, Qt::QueuedConnection);
}
