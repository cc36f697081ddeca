#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include <QTcpServer>
class QTcpSocket;
class BFSocket;

class BFSocketDelegate {
public:
    virtual ~BFSocketDelegate() = default;
    virtual void socketDidAcceptNewSocket(BFSocket *socket, QTcpSocket *connection) = 0;
};

// The link's listening socket. The phone is elsewhere on the local network, so it listens on every IPv4
// interface; what a connection may do is up to the person, who accepts each peer.
class BFSocket : public QObject {
    Q_OBJECT

public:
    BFSocket();
    ~BFSocket() override;

    // Port 0 lets the system choose; false when the socket cannot be created or bound.
    bool acceptOnPort(quint16 port, const QHostAddress &address = QHostAddress::AnyIPv4);
    quint16 port() const { return mPort; }
    void setDelegate(BFSocketDelegate *delegate) { mDelegate = delegate; }
    void closeSocket();
    static void closeSocketWithDescriptor(QTcpSocket *connection);

    // Reads the peer's opening line as it arrives, never waiting on it: the answer comes with the bytes
    // up to the line feed (or up to the end of the connection), or with nothing when the line is longer
    // than the limit or has not ended within the time, and then the connection is closed. Bytes behind
    // the line feed stay unread on the connection.
    using ContextInfoHandler = std::function<void(std::optional<QByteArray> line)>;
    static void readContextInfoFromSocket(QTcpSocket *connection, ContextInfoHandler handler, int timeOutMs,
                                          qsizetype maximumLength);

private:
    quint16 mPort = 0;
    BFSocketDelegate *mDelegate = nullptr;
    QPointer<QTcpServer> mListeningSocket;
};
