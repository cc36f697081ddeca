#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Network/FtpClient.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace platform {

// An SSH session with SFTP to one server, through libssh2. Every call blocks: use one session from one
// thread at a time. The server's key is checked against the OpenSSH known-hosts file given: a known key
// goes on, a key that differs from the listed one is refused, and a server not listed yet is added (one
// line appended, the rest of the file left as it is) only when the question answers yes.
class SftpSession {
public:
    // Asked for a server not in the known-hosts file: the host as listed ("[host]:port" for other ports
    // than 22) and the key's SHA-256 fingerprint in OpenSSH's form. True trusts it.
    using HostKeyQuestion = std::function<bool(const QString &host, const QString &fingerprint)>;

    SftpSession();
    ~SftpSession();
    SftpSession(const SftpSession &) = delete;
    SftpSession &operator=(const SftpSession &) = delete;

    // address: "sftp://host[:port]". Connects (60 s), shakes hands, checks the host key, signs in with
    // the password (keyboard-interactive when only that is offered) and starts SFTP.
    bool open(const QString &address, const QString &user, const QString &password,
              const QString &knownHostsFile, const HostKeyQuestion &question, Error *error);
    bool isOpen() const;
    void close();

    // The server's real path of ".", or an empty string.
    QString currentFolder();
    bool listFolder(const QString &folder, QList<RemoteEntry> *entries, Error *error);
    bool createFolder(const QString &path, int permissions, Error *error);
    // Streams a local file to the server path in pieces, replacing what is there; stops between pieces
    // once cancelled is set.
    bool uploadFile(const QString &localFile, const QString &remotePath, int permissions, Error *error,
                    const std::atomic<bool> *cancelled = nullptr,
                    const std::function<void(double)> &progress = {});

    // The codes of the errors (beside the library's own and the server's status).
    static constexpr qint64 kPasswordRejected = 1;
    static constexpr qint64 kHostKeyRefused = 13;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

inline const QString kSSHErrorDomain = QStringLiteral("org.libssh2.libssh2");
inline const QString kSFTPErrorDomain = QStringLiteral("org.libssh2.libssh2.sftp");
inline const QString kSSHDisconnectErrorDomain = QStringLiteral("org.ietf.SSH.disconnect");
inline const QString kURLErrorDomain = QStringLiteral("NSURLErrorDomain");

} // namespace platform
