#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// One request body as it arrives, made by the server for each accepted POST.
class HttpBodyReceiver {
public:
    virtual ~HttpBodyReceiver() = default;
    // One piece, in order; false refuses the body (finish() then gives the answer).
    virtual bool receive(const char *data, size_t length) = 0;
    struct Answer {
        int status = 200;
        QByteArray body;
    };
    // After the last piece (complete) or after a piece was refused or the body was cut off (not complete).
    virtual Answer finish(bool complete) = 0;
};

// An HTTP server of this user's own on 127.0.0.1 only, for local programs (a browser extension). It
// takes POST at any path and nothing else (405), streams each body into a receiver of its own, refuses
// bodies above the cap (413), and answers 403 and closes the connection when the peer's socket belongs to
// another user, when the Host is not this loopback port (a web page renamed to it through DNS) or when a
// web page's Origin sent it; a browser extension's origin and none at all are let through. The port is
// never shared with another process. Requests are served on the server's own threads.
class LoopbackHttpServer {
public:
    using ReceiverFactory = std::function<std::unique_ptr<HttpBodyReceiver>()>;

    LoopbackHttpServer(quint16 port, qint64 maximumBody, ReceiverFactory factory);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    // Binds and starts serving; false, with a reason, when the port cannot be had.
    bool start(QString *error = nullptr);
    // Stops listening and waits for the requests under way; the port is free once it returns.
    void stop();
    bool isListening() const;
    quint16 port() const { return mPort; }

    // Whether an Origin header may send uploads: none, or a browser extension's.
    static bool acceptsOrigin(const QByteArray &origin);
    // Whether a Host header names this loopback port.
    static bool acceptsHost(const QByteArray &host, quint16 port);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    quint16 mPort;
};

} // namespace platform
