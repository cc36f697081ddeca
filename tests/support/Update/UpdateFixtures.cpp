/*
 * Makes zip archives and Ed25519 signatures and answers HTTP on the loopback address, so a test
 * can build, sign and serve its own files. The server runs on Qt signals and needs a running event
 * loop: bytes of a connection gather in a buffer until the request's blank line, then the path
 * picks an answer from the table. The head goes out at once, and the body either follows it or is
 * parked with its socket until release().
 */
#include "Update/UpdateFixtures.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <utility>

namespace updatefixtures {

bool writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const ZipEntry &entry : entries) {
        // Example: a plain file's mode 0100644 is 0x81A4, which gives external attributes of
        // 0x81A40000.
        QuaZipNewInfo info(entry.name);
        // Made on Unix (3), so the high half of the external attributes is the file's mode.
        info.externalAttr = quint32(entry.mode) << 16;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION, false, 15,
                       8, Z_DEFAULT_STRATEGY))
            return false;
        file.write(entry.data);
        file.close();
        // close() finishes the compressed stream, so the entry's error code is read after it.
        if (file.getZipError() != ZIP_OK)
            return false;
    }
    zip.close();
    return zip.getZipError() == ZIP_OK;
}

KeyPair::KeyPair()
{
    // sodium_init() answers 1 when it already ran, so only a negative result is a failure; both
    // keys then stay empty.
    if (sodium_init() < 0)
        return;
    publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                        reinterpret_cast<unsigned char *>(secretKey.data()));
}

QByteArray KeyPair::sign(const QByteArray &message) const
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return signature;
}

LoopbackHttpServer::LoopbackHttpServer()
{
    // No port is given, so the system picks a free one, which port() and url() report.
    mServer.listen(QHostAddress::LocalHost);
    connect(&mServer, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so they are taken until none is
        // left.
        while (QTcpSocket *socket = mServer.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // A request may arrive in pieces; the slot's shared pointer keeps what came before
            // between the calls.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                if (!buffer->contains("\r\n\r\n"))
                    return;
                // "GET /a HTTP/1.1" splits into three words and word 1 is "/a"; value() gives an
                // empty path when there is none.
                const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
                const QString path = QString::fromUtf8(words.value(1));
                requested.append(path);
                Answer answer;
                if (auto found = mAnswers.constFind(path); found != mAnswers.constEnd())
                    answer = *found;
                else
                    answer.status = 404;
                // A body of 10 bytes with announcedLength 100 is announced as 100, so the client
                // sees its download break off.
                const qint64 announced =
                    answer.announcedLength >= 0 ? answer.announcedLength : answer.body.size();
                QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\n";
                head += "Content-Length: " + QByteArray::number(announced) + "\r\nConnection: close\r\n\r\n";
                socket->write(head);
                if (answer.held && !mReleased)
                    mHeld.append({socket, answer});
                else
                    sendBody(socket, answer);
            });
        }
    });
}

void LoopbackHttpServer::sendBody(QTcpSocket *socket, const Answer &answer)
{
    socket->write(answer.sendOnly >= 0 ? answer.body.left(answer.sendOnly) : answer.body);
    socket->disconnectFromHost();
}

void LoopbackHttpServer::release()
{
    // Set first, so that held answers asked for later skip the list.
    mReleased = true;
    // The list is emptied as it is taken, so no body is sent twice; a socket deleted since then
    // reads as null and is passed over.
    for (const auto &[socket, answer] : std::exchange(mHeld, {}))
        if (socket)
            sendBody(socket, answer);
}

QString LoopbackHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

} // namespace updatefixtures
