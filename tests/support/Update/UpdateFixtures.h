#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/stat.h>

namespace updatefixtures {

struct ZipEntry {
    QString name;
    QByteArray data;
    // File type and permission bits as a Unix zip carries them (S_IFLNK | 0777 for a link, whose data is
    // its target).
    mode_t mode = S_IFREG | 0644;
};

// A zip archive of the entries, made on Unix.
bool writeZip(const QString &path, const QList<ZipEntry> &entries);

// An Ed25519 key pair of the test's own.
struct KeyPair {
    KeyPair();
    QByteArray sign(const QByteArray &message) const;
    QByteArray publicKey;
    QByteArray secretKey;
};

// An HTTP server on 127.0.0.1 that answers GETs from a table of paths; one request per connection.
class LoopbackHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        // The length announced; the body is cut off after sending this many bytes when shorter.
        qint64 announcedLength = -1;
        // Bytes sent before the connection is closed; -1 sends the whole body.
        qint64 sendOnly = -1;
        // The head goes at once and the body waits until release() lets it go: the client stays in the
        // middle of its download meanwhile.
        bool held = false;
    };

    LoopbackHttpServer();
    quint16 port() const { return mServer.serverPort(); }
    QString url(const QString &path) const;
    void serve(const QString &path, Answer answer) { mAnswers.insert(path, std::move(answer)); }
    // Sends the bodies of the held answers asked for so far, and of those asked for from now on.
    void release();
    QStringList requested;

private:
    void sendBody(QTcpSocket *socket, const Answer &answer);

    QTcpServer mServer;
    QHash<QString, Answer> mAnswers;
    bool mReleased = false;
    QList<std::pair<QPointer<QTcpSocket>, Answer>> mHeld;
};

} // namespace updatefixtures
