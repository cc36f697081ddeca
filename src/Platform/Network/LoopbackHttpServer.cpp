#include "Platform/Network/LoopbackHttpServer.h"

#include "Platform/Network/TcpPeerCredentials.h"

#include <QHostAddress>
#include <QLoggingCategory>

#include <httplib.h>

#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcLoopbackHttp, "ravik.platform.http")

namespace platform {

// Keeps httplib out of the header. The thread is joinable from a successful start() until stop(),
// and stop() relies on that.
struct LoopbackHttpServer::Impl {
    httplib::Server server;
    std::thread thread;
    ReceiverFactory factory;
};

namespace {

// Closes the connection as well, because the body of a refused request may still be unread and
// must not be taken for the next request.
void refuse(httplib::Response &response, int status, const char *text)
{
    response.status = status;
    response.set_header("Connection", "close");
    response.set_content(text, "text/plain");
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(quint16 port, qint64 maximumBody, ReceiverFactory factory)
    : d(std::make_unique<Impl>()), mPort(port)
{
    d->factory = std::move(factory);
    httplib::Server &server = d->server;
    // Only this process has the port: httplib's own options would let another one bind it beside us.
    server.set_socket_options([](int socket) {
        // SO_REUSEADDR lets a restart bind the port while old connections are still in TIME_WAIT.
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_payload_max_length(size_t(maximumBody));
    server.set_keep_alive_max_count(1);
    server.set_read_timeout(30, 0);
    // Handled ends the request with the answer set here; Unhandled lets it go on to the POST
    // handler.
    server.set_pre_routing_handler([port](const httplib::Request &request, httplib::Response &response) {
        const std::optional<uint> owner = loopbackTcpPeerUserId(
            QHostAddress(QString::fromStdString(request.local_addr)), quint16(request.local_port),
            QHostAddress(QString::fromStdString(request.remote_addr)), quint16(request.remote_port));
        // An owner that cannot be found out is refused like another user.
        if (!owner || *owner != uint(::geteuid())) {
            qCWarning(lcLoopbackHttp).noquote()
                << "refused a connection from" << QString::fromStdString(request.remote_addr) << "of user"
                << (owner ? QString::number(*owner) : QStringLiteral("unknown"));
            refuse(response, 403, "Forbidden");
            return httplib::Server::HandlerResponse::Handled;
        }
        // A missing Host reads as empty and is refused, while a missing Origin is let through.
        if (!acceptsHost(QByteArray::fromStdString(request.get_header_value("Host")), port) ||
            (request.has_header("Origin") &&
             !acceptsOrigin(QByteArray::fromStdString(request.get_header_value("Origin"))))) {
            qCWarning(lcLoopbackHttp) << "refused a request for another host or from a web page";
            refuse(response, 403, "Forbidden");
            return httplib::Server::HandlerResponse::Handled;
        }
        // A browser's OPTIONS preflight ends here too.
        if (request.method != "POST") {
            response.set_header("Allow", "POST");
            refuse(response, 405, "Method Not Allowed");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Post(".*", [this, maximumBody](const httplib::Request &, httplib::Response &response,
                                          const httplib::ContentReader &reader) {
        // An empty factory, or one that returns null, turns the upload away.
        std::unique_ptr<HttpBodyReceiver> receiver = d->factory ? d->factory() : nullptr;
        if (!receiver) {
            refuse(response, 503, "Service Unavailable");
            return;
        }
        // httplib caps a body of declared length (answering 413 itself); a chunked one is counted here.
        qint64 received = 0;
        bool tooLarge = false;
        // With a cap of 10, two pieces of 6 bytes stop at the second: the count reaches 12 and
        // that piece is not handed on. complete is false then, as it is when the body is cut off
        // or the receiver refuses a piece.
        const bool complete = reader([&](const char *data, size_t length) {
            received += qint64(length);
            if (received > maximumBody) {
                tooLarge = true;
                return false;
            }
            return receiver->receive(data, length);
        });
        if (tooLarge || response.status == 413) {
            // The receiver still hears that the body ended early, so it can drop what it holds;
            // its answer gives way to the 413.
            receiver->finish(false);
            refuse(response, 413, "Payload Too Large");
            return;
        }
        const HttpBodyReceiver::Answer answer = receiver->finish(complete);
        response.status = answer.status;
        if (answer.status >= 400)
            response.set_header("Connection", "close");
        response.set_content(answer.body.toStdString(), "text/plain");
    });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

// Binds on the caller's thread, so a taken port can be reported at once, and leaves the serving to
// the new thread. Does nothing when already listening.
bool LoopbackHttpServer::start(QString *error)
{
    if (isListening())
        return true;
    if (!d->server.bind_to_port("127.0.0.1", mPort)) {
        if (error)
            *error = QStringLiteral("port %1 of 127.0.0.1 cannot be bound: %2")
                         .arg(mPort)
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // Serving before this returns, so that a stop right after finds the server running and ends it.
    while (!d->server.is_running())
        std::this_thread::yield();
    return true;
}

// Does nothing when no thread was started. It must not be called from a receiver: the join waits
// for the requests under way, and so for the caller itself.
void LoopbackHttpServer::stop()
{
    if (!d->thread.joinable())
        return;
    d->server.stop();
    d->thread.join();
}

bool LoopbackHttpServer::isListening() const
{
    return d->thread.joinable() && d->server.is_running();
}

bool LoopbackHttpServer::acceptsOrigin(const QByteArray &origin)
{
    static const char *const extensions[] = {"moz-extension://", "chrome-extension://",
                                             "safari-web-extension://"};
    if (origin.isEmpty())
        return true;
    for (const char *scheme : extensions)
        if (origin.startsWith(scheme) && origin.size() > qsizetype(std::strlen(scheme)))
            return true;
    return false;
}

// Compares the whole header, port included. For port 8080 "LocalHost:8080" passes, while
// "localhost" and "localhost:80801" do not.
bool LoopbackHttpServer::acceptsHost(const QByteArray &host, quint16 port)
{
    const QByteArray suffix = ':' + QByteArray::number(port);
    for (const char *name : {"localhost", "127.0.0.1", "[::1]"})
        if (host.compare(QByteArray(name) + suffix, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace platform
