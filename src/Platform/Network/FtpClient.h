#pragma once

#include "Platform/Foundation/Error.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace platform {

// One entry of a folder listing on a file-transfer server.
struct RemoteEntry {
    QString name;        // as listed; a link may read "name -> target"
    QString permissions; // ten characters: "d" folder, "l" link, "-" anything else, then the mode
};

// An FTP server reached through libcurl: explicit TLS when the server offers it (certificates checked),
// passive mode. Every call blocks: run it on a worker. Errors carry the libcurl code (or the server's reply
// for a refused command) as domain and code, with libcurl's own words as description; a connection that
// drops says 57, a connect that times out 60, an unreachable host 65 and a secure connection that could not
// be made (a certificate not trusted, a failed handshake) kFtpSecureConnectionRefused.
inline constexpr qint64 kFtpSecureConnectionRefused = -60;

class FtpClient {
public:
    FtpClient(QString host, int port, QString user, QString password);

    // Stops the call under way as soon as the flag is set.
    void setCancelFlag(const std::atomic<bool> *cancelled) { mCancelled = cancelled; }
    // Answers the cancellation once a call stopped for it.
    static bool isCancellation(const Error &error);

    // Signs in; the folder the server starts in.
    bool homeDirectory(QString *home, Error *error);
    // The entries of an absolute folder, "." and ".." left out, in the server's order.
    bool listFolder(const QString &folder, QList<RemoteEntry> *entries, Error *error);
    bool createFolder(const QString &parent, const QString &name, Error *error);
    // Streams a local file into a folder given under the sign-in folder ("/" for that folder itself),
    // replacing a file of that name. progress gets the share sent, 0 to 1.
    bool uploadFile(const QString &localFile, const QString &folder, const QString &name, Error *error,
                    const std::function<void(double)> &progress = {});

    // Unix listing lines into entries (what the servers send for LIST).
    static QList<RemoteEntry> parseListing(const QByteArray &listing);

private:
    QByteArray urlFor(const QString &path, bool absolute, bool folder) const;

    QString mHost;
    int mPort;
    QString mUser;
    QString mPassword;
    const std::atomic<bool> *mCancelled = nullptr;
};

} // namespace platform
