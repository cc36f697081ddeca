#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>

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
    };

    LoopbackHttpServer();
    quint16 port() const { return mServer.serverPort(); }
    QString url(const QString &path) const;
    void serve(const QString &path, Answer answer) { mAnswers.insert(path, std::move(answer)); }
    QStringList requested;

private:
    QTcpServer mServer;
    QHash<QString, Answer> mAnswers;
};

} // namespace updatefixtures
