#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// One HTTP request sent whole (or in the pieces given, each written on its own) to 127.0.0.1:port, and the
// status of the answer: 0 when the connection closed without one. With a user id the request goes from a
// child process that has become that user first (the test runs as root for that).
inline int loopbackHttpStatus(int port, const QList<QByteArray> &pieces, int asUser = -1)
{
    const auto exchange = [port, &pieces]() -> int {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            return 0;
        }
        for (const QByteArray &piece : pieces) {
            for (qsizetype sent = 0; sent < piece.size();) {
                const ssize_t n =
                    ::send(fd, piece.constData() + sent, size_t(piece.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
        }
        QByteArray answer;
        char buffer[4096];
        while (!answer.contains("\r\n")) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 60000) <= 0)
                break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
        ::close(fd);
        // "HTTP/1.1 200 OK"
        return answer.startsWith("HTTP/1.") ? answer.mid(9, 3).toInt() : 0;
    };
    if (asUser < 0)
        return exchange();
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        int status = -1;
        if (::setgid(gid_t(asUser)) == 0 && ::setuid(uid_t(asUser)) == 0)
            status = exchange();
        [[maybe_unused]] const ssize_t written = ::write(channel[1], &status, sizeof status);
        ::_exit(0);
    }
    ::close(channel[1]);
    int status = -1;
    if (child < 0 || ::read(channel[0], &status, sizeof status) != ssize_t(sizeof status))
        status = -1;
    ::close(channel[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return status;
}

// A process of another user listening on 127.0.0.1:port until this object ends it (the test runs as
// root to make it).
class ListenerOfAnotherUser {
public:
    ListenerOfAnotherUser(int port, int user)
    {
        int channel[2];
        if (::pipe(channel) != 0)
            return;
        mChild = ::fork();
        if (mChild == 0) {
            ::close(channel[0]);
            char ready = 0;
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(quint16(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // The socket is made as that user: the kernel names its maker as its owner.
            if (::setgid(gid_t(user)) == 0 && ::setuid(uid_t(user)) == 0) {
                const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                    ::listen(fd, 4) == 0)
                    ready = 1;
            }
            [[maybe_unused]] const ssize_t written = ::write(channel[1], &ready, 1);
            while (ready)
                ::pause();
            ::_exit(0);
        }
        ::close(channel[1]);
        char ready = 0;
        mListening = mChild > 0 && ::read(channel[0], &ready, 1) == 1 && ready == 1;
        ::close(channel[0]);
    }
    ~ListenerOfAnotherUser()
    {
        if (mChild > 0) {
            ::kill(mChild, SIGKILL);
            ::waitpid(mChild, nullptr, 0);
        }
    }
    ListenerOfAnotherUser(const ListenerOfAnotherUser &) = delete;
    ListenerOfAnotherUser &operator=(const ListenerOfAnotherUser &) = delete;
    bool listening() const { return mListening; }

private:
    pid_t mChild = -1;
    bool mListening = false;
};

// A POST of the body to the port as the browser extension sends it (no Origin unless given).
inline QByteArray httpPost(int port, const QByteArray &body, const QByteArray &origin = {},
                           const QByteArray &host = {})
{
    QByteArray request =
        "POST /upload HTTP/1.1\r\nHost: " +
        (host.isEmpty() ? "127.0.0.1:" + QByteArray::number(port) : host) +
        "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nConnection: close\r\n";
    if (!origin.isEmpty())
        request += "Origin: " + origin + "\r\n";
    return request + "\r\n" + body;
}

// A PNG file of a picture in one colour.
inline QByteArray pngOfColour(QRgb colour, int width = 320, int height = 200)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// The upload format: fields joined by the separator, then the PNG in Base64.
inline QByteArray extensionBody(const QList<std::pair<QByteArray, QByteArray>> &fields, const QByteArray &png)
{
    QByteArray body;
    for (const auto &[key, value] : fields)
        body += key + '=' + value + "&&brightfold&&";
    return body + "data:image/png;base64," + png.toBase64();
}

} // namespace testsupport
