/*
 * Runs one SFTP session over libssh2 in blocking mode. open() goes through the steps in a fixed
 * order: connect, handshake, check of the host key, sign-in, SFTP channel. The folder and upload
 * calls then work on that channel and fail when it is not there. Private holds the socket, session
 * and channel that they share, and its sessionError() closes all three once the connection is
 * lost. A call that fails this way therefore leaves the object closed, and open() has to be called
 * again.
 */
#include "Platform/Network/SftpSession.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <libssh2.h>
#include <libssh2_sftp.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// libssh2's set-up must come before the first session. The constructor holds it as a static, so it
// runs once for the whole program.
struct LibraryInit {
    LibraryInit() { libssh2_init(0); }
};

// The limit for the TCP connection alone; the waits after it have their own.
constexpr int kConnectTimeoutMs = 60000;
// libssh2 gives up a single wait on the server after this long.
constexpr long kWaitTimeoutMs = 10000;
// Also how much is sent between two looks at the cancel flag.
constexpr qint64 kPieceSize = 32 * 1024;

Error urlError(qint64 code, const char *description)
{
    return Error::withDescription(kURLErrorDomain, code, QString::fromLatin1(description));
}

} // namespace

// The three handles build on one another: the channel needs the session, and the session needs the
// socket. A channel that is not null therefore means that all three are there.
struct SftpSession::Private {
    int socket = -1;
    LIBSSH2_SESSION *session = nullptr;
    LIBSSH2_SFTP *sftp = nullptr;
    // Filled by open() before the sign-in, because answerPrompts() can reach nothing but this
    // object.
    QByteArray password;

    ~Private() { close(); }

    // Goes from the channel down to the socket, since the closing messages still travel over the
    // layers below. Each handle is reset afterwards, so a second call does nothing.
    void close()
    {
        if (sftp)
            libssh2_sftp_shutdown(sftp);
        sftp = nullptr;
        if (session) {
            libssh2_session_disconnect(session, "closing");
            libssh2_session_free(session);
        }
        session = nullptr;
        if (socket >= 0)
            ::close(socket);
        socket = -1;
    }

    // The library's last error; a lost connection also ends the session.
    Error sessionError(qint64 fallbackCode = 0)
    {
        char *message = nullptr;
        int length = 0;
        // The message stays in the session's own memory, so it is copied into text before close()
        // can free the session.
        int code = session ? libssh2_session_last_error(session, &message, &length, 0) : int(fallbackCode);
        QString text = message ? QString::fromUtf8(message, length) : QString();
        // This code says just that the server refused a file operation; the reason is in the
        // channel's own status. It goes into the error translated by sftpCode(), with the raw
        // number beside it as "SFTPStatus".
        if (code == LIBSSH2_ERROR_SFTP_PROTOCOL && sftp) {
            const unsigned long status = libssh2_sftp_last_error(sftp);
            QVariantMap details{{kLocalizedDescriptionKey, text},
                                {QStringLiteral("SFTPStatus"), qulonglong(status)}};
            return Error(kSFTPErrorDomain, sftpCode(status), details);
        }
        if (code == LIBSSH2_ERROR_AUTHENTICATION_FAILED)
            return Error::withDescription(kSSHErrorDomain, kPasswordRejected, text);
        if (code == LIBSSH2_ERROR_SOCKET_RECV)
            text = QStringLiteral("Connection closed by remote host");
        // A wait that timed out counts as a lost connection. After close() the channel is null, so
        // handles opened on it must not be used any more, which uploadFile() checks for.
        if (code == LIBSSH2_ERROR_SOCKET_RECV || code == LIBSSH2_ERROR_SOCKET_SEND ||
            code == LIBSSH2_ERROR_SOCKET_DISCONNECT || code == LIBSSH2_ERROR_TIMEOUT ||
            code == LIBSSH2_ERROR_SOCKET_TIMEOUT)
            close();
        return Error::withDescription(kSSHErrorDomain, code, text);
    }

    // The server's status in the codes the error texts know.
    static qint64 sftpCode(unsigned long status)
    {
        // Several statuses share one code: a missing file, a missing path and a path that is no
        // folder all become 6. A status not listed becomes 8.
        switch (status) {
        case LIBSSH2_FX_NO_SUCH_FILE:
        case LIBSSH2_FX_NO_SUCH_PATH:
        case LIBSSH2_FX_NOT_A_DIRECTORY:
            return 6;
        case LIBSSH2_FX_PERMISSION_DENIED:
        case LIBSSH2_FX_WRITE_PROTECT:
            return 7;
        case LIBSSH2_FX_FILE_ALREADY_EXISTS:
            return 5;
        case LIBSSH2_FX_FAILURE:
            return 10;
        case LIBSSH2_FX_NO_CONNECTION:
        case LIBSSH2_FX_CONNECTION_LOST:
            return 11;
        default:
            return 8;
        }
    }
};

namespace {

// Called by libssh2 during the keyboard-interactive sign-in. abstract holds the pointer open()
// gave to the session when it was made.
void answerPrompts(const char *, int, const char *, int, int count, const LIBSSH2_USERAUTH_KBDINT_PROMPT *,
                   LIBSSH2_USERAUTH_KBDINT_RESPONSE *responses, void **abstract)
{
    // One prompt is the password; a round of any other kind is not answered.
    auto *d = static_cast<SftpSession::Private *>(*abstract);
    if (count != 1 || !d)
        return;
    // Comes from malloc because libssh2 frees the answer itself, and the session was made with the
    // default allocator.
    responses[0].text = static_cast<char *>(malloc(size_t(d->password.size())));
    if (!responses[0].text)
        return;
    memcpy(responses[0].text, d->password.constData(), size_t(d->password.size()));
    // The length travels with the text, so no closing zero is needed.
    responses[0].length = unsigned(d->password.size());
}

// Translates the session's key type into the bits libssh2_knownhost_addc() expects, which are a
// different set of constants.
int knownHostKeyType(int hostKeyType)
{
    switch (hostKeyType) {
    case LIBSSH2_HOSTKEY_TYPE_RSA:
        return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    case LIBSSH2_HOSTKEY_TYPE_DSS:
        return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_256:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_384:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_521:
        return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    case LIBSSH2_HOSTKEY_TYPE_ED25519:
        return LIBSSH2_KNOWNHOST_KEY_ED25519;
    default:
        return LIBSSH2_KNOWNHOST_KEY_UNKNOWN;
    }
}

// A new line at the end of the known-hosts file, made with the user's own folder and file modes.
bool appendKnownHost(const QString &file, const QByteArray &line)
{
    const QString folder = QFileInfo(file).path();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return false;
        // Just for a folder made here; one that was already there keeps its mode.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Has to be asked before the file is opened, as opening it for appending creates it.
    const bool existed = QFileInfo::exists(file);
    QFile known(file);
    if (!known.open(QIODevice::Append))
        return false;
    if (!existed)
        known.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The last line may lack its end.
    if (existed && known.size() > 0) {
        // A second reader is needed because the first is open for writing. Without the line break
        // the new entry would be joined to the last one and spoil both.
        QFile reader(file);
        if (reader.open(QIODevice::ReadOnly) && reader.seek(reader.size() - 1) && reader.read(1) != "\n")
            known.write("\n");
    }
    // A short write or a failed flush counts as not kept, and open() then refuses the connection.
    return known.write(line) == line.size() && known.flush();
}

} // namespace

SftpSession::SftpSession() : d(std::make_unique<Private>())
{
    static LibraryInit init;
}

SftpSession::~SftpSession() = default;

bool SftpSession::isOpen() const
{
    // The channel is the last thing open() makes, so it stands for the whole sequence having
    // succeeded.
    return d->sftp != nullptr;
}

void SftpSession::close()
{
    d->close();
}

bool SftpSession::open(const QString &address, const QString &user, const QString &password,
                       const QString &knownHostsFile, const HostKeyQuestion &question, Error *error)
{
    d->close();
    // The reason is a finished Error by the time it gets here, so closing the session cannot spoil
    // its text.
    const auto fail = [&](const Error &reason) {
        if (error)
            *error = reason;
        d->close();
        return false;
    };
    QString rest = address;
    if (rest.startsWith(QLatin1String("sftp://"), Qt::CaseInsensitive))
        rest = rest.mid(7);
    rest = rest.section(u'/', 0, 0);
    int port = 22;
    QString host = rest;
    // "[files.lan]:2022" gives "files.lan" and 2022. Text with several colons and no brackets is
    // taken whole as the host.
    if (rest.startsWith(u'[')) {
        host = rest.section(u']', 0, 0).mid(1);
        const QString after = rest.section(u']', 1);
        if (after.startsWith(u':'))
            port = after.mid(1).toInt();
    } else if (rest.count(u':') == 1) {
        host = rest.section(u':', 0, 0);
        port = rest.section(u':', 1).toInt();
    }
    // toInt() answers 0 for text that is no number, so "host:abc" ends up at 22 as well.
    if (port <= 0 || port > 65535)
        port = 22;

    addrinfo hints{};
    // The cast of the result and the socket below both rely on the lookup being limited to IPv4.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (host.isEmpty() || ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return fail(urlError(-1003, "Cannot find host"));
    // Copied out, since the list it lies in is freed next. The lookup was made without a service,
    // so the port is put in afterwards.
    sockaddr_in target = *reinterpret_cast<sockaddr_in *>(found->ai_addr);
    ::freeaddrinfo(found);
    target.sin_port = htons(uint16_t(port));

    d->socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (d->socket < 0)
        return fail(urlError(-1, "Error creating socket"));
    // Non-blocking just for the connect, so that poll() can put a limit on it. The old flags come
    // back afterwards, as libssh2 is used in blocking mode.
    const int flags = ::fcntl(d->socket, F_GETFL, 0);
    ::fcntl(d->socket, F_SETFL, flags | O_NONBLOCK);
    int connected = ::connect(d->socket, reinterpret_cast<sockaddr *>(&target), sizeof target);
    if (connected != 0 && errno == EINPROGRESS) {
        pollfd wait{d->socket, POLLOUT, 0};
        // Starts as a time-out, so a poll() that ends without an event counts as a failure. A
        // refused connection makes the socket writable too, so the real outcome is read from
        // SO_ERROR.
        int problem = ETIMEDOUT;
        if (::poll(&wait, 1, kConnectTimeoutMs) == 1) {
            socklen_t size = sizeof problem;
            ::getsockopt(d->socket, SOL_SOCKET, SO_ERROR, &problem, &size);
        }
        connected = problem == 0 ? 0 : -1;
    }
    if (connected != 0)
        return fail(urlError(-1004, "Cannot connect to host"));
    ::fcntl(d->socket, F_SETFL, flags);

    // The last argument is what answerPrompts() later gets as its abstract pointer.
    d->session = libssh2_session_init_ex(nullptr, nullptr, nullptr, d.get());
    if (!d->session)
        return fail(Error::withDescription(kSSHErrorDomain, 0,
                                           QStringLiteral("libssh2 session initialization failed")));
    libssh2_session_set_blocking(d->session, 1);
    libssh2_session_set_timeout(d->session, kWaitTimeoutMs);
    // The host key and the sign-in methods can be asked for only after the handshake.
    if (libssh2_session_handshake(d->session, d->socket) != 0)
        return fail(d->sessionError());

    // The server's key against the known hosts.
    size_t keyLength = 0;
    int keyType = 0;
    // Checked before the sign-in, so the password is not sent to a server whose key was refused.
    // The key's memory belongs to the session.
    const char *key = libssh2_session_hostkey(d->session, &keyLength, &keyType);
    LIBSSH2_KNOWNHOSTS *hosts = key ? libssh2_knownhost_init(d->session) : nullptr;
    if (!hosts)
        return fail(Error::withDescription(kSSHErrorDomain, kHostKeyRefused,
                                           QStringLiteral("The server's key could not be checked")));
    const QByteArray knownFile = QFile::encodeName(knownHostsFile);
    // A missing file means no known hosts, and the key is then asked about. A file that cannot be
    // read is refused instead, because a changed key would otherwise look like a new one.
    if (QFileInfo::exists(knownHostsFile) &&
        libssh2_knownhost_readfile(hosts, knownFile.constData(), LIBSSH2_KNOWNHOST_FILE_OPENSSH) < 0) {
        libssh2_knownhost_free(hosts);
        return fail(Error::withDescription(kSSHErrorDomain, kHostKeyRefused,
                                           QStringLiteral("The known hosts file could not be read")));
    }
    const QByteArray hostName = host.toUtf8();
    libssh2_knownhost *entry = nullptr;
    const int check =
        libssh2_knownhost_checkp(hosts, hostName.constData(), port, key, keyLength,
                                 LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW, &entry);
    // The name as OpenSSH writes it in its file: "files.lan" on port 22, "[files.lan]:2222" on
    // another port. The question, the messages and the new line all use it.
    const QString listedAs = port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(port);
    // A SHA-256 hash has 32 bytes, which make 43 Base64 characters once the padding is dropped,
    // the form OpenSSH shows.
    const QByteArray hash(libssh2_hostkey_hash(d->session, LIBSSH2_HOSTKEY_HASH_SHA256), 32);
    const QString fingerprint =
        QStringLiteral("SHA256:") +
        QString::fromLatin1(hash.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
    if (check == LIBSSH2_KNOWNHOST_CHECK_MISMATCH) {
        // The list was made from the session, so on each way out it is freed before fail() closes
        // the session.
        libssh2_knownhost_free(hosts);
        return fail(Error::withDescription(
            kSSHErrorDomain, kHostKeyRefused,
            QStringLiteral("The key of %1 differs from the one known (%2)").arg(listedAs, fingerprint)));
    }
    if (check == LIBSSH2_KNOWNHOST_CHECK_NOTFOUND) {
        // Without a question to ask, an unknown key is refused.
        if (!question || !question(listedAs, fingerprint)) {
            libssh2_knownhost_free(hosts);
            return fail(
                Error::withDescription(kSSHErrorDomain, kHostKeyRefused,
                                       QStringLiteral("The key of %1 was not trusted").arg(listedAs)));
        }
        libssh2_knownhost *added = nullptr;
        const QByteArray listedName = listedAs.toUtf8();
        char line[4096];
        size_t lineLength = 0;
        // Each step runs only if the one before it succeeded. Just the new line is appended, so
        // the rest of the user's file stays as it was.
        if (libssh2_knownhost_addc(hosts, listedName.constData(), nullptr, key, keyLength, nullptr, 0,
                                   LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW |
                                       knownHostKeyType(keyType),
                                   &added) != 0 ||
            libssh2_knownhost_writeline(hosts, added, line, sizeof line, &lineLength,
                                        LIBSSH2_KNOWNHOST_FILE_OPENSSH) != 0 ||
            !appendKnownHost(knownHostsFile, QByteArray(line, qsizetype(lineLength)))) {
            libssh2_knownhost_free(hosts);
            return fail(Error::withDescription(kSSHErrorDomain, kHostKeyRefused,
                                               QStringLiteral("The server's key could not be kept")));
        }
    } else if (check != LIBSSH2_KNOWNHOST_CHECK_MATCH) {
        libssh2_knownhost_free(hosts);
        return fail(Error::withDescription(kSSHErrorDomain, kHostKeyRefused,
                                           QStringLiteral("The server's key could not be checked")));
    }
    libssh2_knownhost_free(hosts);

    const QByteArray name = user.toUtf8();
    d->password = password.toUtf8();
    const char *methods = libssh2_userauth_list(d->session, name.constData(), unsigned(name.size()));
    // A null list can also mean that the server let the user in without credentials. Only when
    // that is not so is it an error.
    if (!methods && !libssh2_userauth_authenticated(d->session))
        return fail(d->sessionError());
    if (methods) {
        const QByteArray offered(methods);
        // Split at the commas so that whole names are compared. The password method is preferred:
        // "publickey,keyboard-interactive" leads to the prompts, while a list with neither still
        // tries the password and lets the server refuse it.
        const bool passwordOffered = offered.split(',').contains("password");
        int result = 0;
        if (!passwordOffered && offered.split(',').contains("keyboard-interactive"))
            result = libssh2_userauth_keyboard_interactive_ex(d->session, name.constData(),
                                                              unsigned(name.size()), answerPrompts);
        else
            result =
                libssh2_userauth_password_ex(d->session, name.constData(), unsigned(name.size()),
                                             d->password.constData(), unsigned(d->password.size()), nullptr);
        if (result != 0) {
            const Error reason = d->sessionError();
            // Any refusal of the credentials reads as a rejected password.
            return fail(
                Error::withDescription(kSSHErrorDomain, kPasswordRejected, reason.localizedDescription()));
        }
    }
    d->sftp = libssh2_sftp_init(d->session);
    if (!d->sftp)
        return fail(d->sessionError());
    return true;
}

// Asks the server to resolve ".", which after the sign-in is the folder it starts in. Empty when
// the session is not open or the server gives no answer.
QString SftpSession::currentFolder()
{
    if (!d->sftp)
        return {};
    char path[4096];
    const int length = libssh2_sftp_realpath(d->sftp, ".", path, sizeof path);
    return length > 0 ? QString::fromUtf8(path, length) : QString();
}

// Reads the folder one entry at a time into a list of its own, so entries stays untouched when the
// folder cannot be opened.
bool SftpSession::listFolder(const QString &folder, QList<RemoteEntry> *entries, Error *error)
{
    if (!d->sftp) {
        if (error)
            *error = urlError(-1004, "Cannot connect to host");
        return false;
    }
    const QByteArray path = folder.toUtf8();
    LIBSSH2_SFTP_HANDLE *handle =
        libssh2_sftp_open_ex(d->sftp, path.constData(), unsigned(path.size()), 0, 0, LIBSSH2_SFTP_OPENDIR);
    if (!handle) {
        if (error)
            *error = d->sessionError();
        return false;
    }
    QList<RemoteEntry> list;
    char name[1024];
    char longEntry[2048];
    for (;;) {
        LIBSSH2_SFTP_ATTRIBUTES attributes{};
        const int length =
            libssh2_sftp_readdir_ex(handle, name, sizeof name, longEntry, sizeof longEntry, &attributes);
        if (length <= 0)
            break;
        const QString entryName = QString::fromUtf8(name, length);
        if (entryName == QLatin1String(".") || entryName == QLatin1String(".."))
            continue;
        // Only the first letter comes from the server; the mode after it is a fixed text. A folder
        // with mode 0755 is listed as "drwxrwxrwx", and an entry sent without permissions as a
        // plain file.
        QString permissions = QStringLiteral("-rwxrwxrwx");
        if (attributes.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) {
            if (LIBSSH2_SFTP_S_ISDIR(attributes.permissions))
                permissions = QStringLiteral("drwxrwxrwx");
            else if (LIBSSH2_SFTP_S_ISLNK(attributes.permissions))
                permissions = QStringLiteral("lrwxrwxrwx");
        }
        list.append({entryName, permissions});
    }
    libssh2_sftp_closedir(handle);
    if (entries)
        *entries = list;
    return true;
}

bool SftpSession::createFolder(const QString &path, int permissions, Error *error)
{
    if (!d->sftp) {
        if (error)
            *error = urlError(-1004, "Cannot connect to host");
        return false;
    }
    const QByteArray name = path.toUtf8();
    if (libssh2_sftp_mkdir_ex(d->sftp, name.constData(), unsigned(name.size()), permissions) == 0)
        return true;
    if (error)
        *error = d->sessionError();
    return false;
}

bool SftpSession::uploadFile(const QString &localFile, const QString &remotePath, int permissions,
                             Error *error, const std::atomic<bool> *cancelled,
                             const std::function<void(double)> &progress)
{
    // The local file is opened first: opening the remote one empties it, and that must not happen
    // when there is nothing to send.
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = Error::withDescription(kSFTPErrorDomain, -550, file.errorString());
        return false;
    }
    if (!d->sftp) {
        if (error)
            *error = urlError(-1004, "Cannot connect to host");
        return false;
    }
    const QByteArray path = remotePath.toUtf8();
    LIBSSH2_SFTP_HANDLE *handle = libssh2_sftp_open_ex(
        d->sftp, path.constData(), unsigned(path.size()),
        LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_TRUNC, permissions, LIBSSH2_SFTP_OPENFILE);
    if (!handle) {
        if (error)
            *error = d->sessionError();
        return false;
    }
    const qint64 total = file.size();
    qint64 sent = 0;
    QByteArray piece(kPieceSize, Qt::Uninitialized);
    bool ok = true;
    // The flag is looked at between pieces, so a cancel waits for the piece under way.
    while (ok && !(cancelled && cancelled->load())) {
        const qint64 read = file.read(piece.data(), kPieceSize);
        if (read < 0) {
            ok = false;
            if (error)
                *error = Error::withDescription(kSFTPErrorDomain, -550, file.errorString());
            break;
        }
        if (read == 0)
            break;
        qint64 written = 0;
        // One call may take less than it was given. If 30000 of 32768 bytes are taken, the next
        // call offers the 2768 that follow.
        while (written < read) {
            const ssize_t result =
                libssh2_sftp_write(handle, piece.constData() + written, size_t(read - written));
            if (result < 0) {
                ok = false;
                if (error)
                    *error = d->sessionError();
                break;
            }
            written += result;
        }
        sent += written;
        // An empty file reports no progress, as its share would be a division by zero.
        if (progress && total > 0)
            progress(double(sent) / double(total));
    }
    // sessionError() may have closed the session in the loop above. The handle's channel is gone
    // then, so there is nothing left to close it on.
    if (d->sftp)
        libssh2_sftp_close(handle);
    return ok;
}

} // namespace platform
