#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

// A TCP port of 127.0.0.1 that nothing listens on right now.
inline int unusedLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? int(probe.serverPort()) : 0;
}

// Whether something accepts connections on the loopback port, asked until it does or the time is up.
inline bool waitForListener(int port, int timeoutMs = 30000)
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket.waitForConnected(1000))
            return true;
        QThread::msleep(50);
    }
    return false;
}

// Ends a process this test started and every process it started in turn (a server's connections), each by
// its own id.
inline void killProcessTree(qint64 pid)
{
    QList<qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype end = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(end + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == pid)
            children.append(child);
    }
    ::kill(pid_t(pid), SIGKILL);
    for (qint64 child : children)
        killProcessTree(child);
}

inline void writeText(const QString &file, const QByteArray &text)
{
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(text);
}

// A server process of a test's own, ended with everything it started.
class ServerProcess {
public:
    ~ServerProcess() { stop(); }
    void stop()
    {
        if (!mProcess)
            return;
        killProcessTree(mProcess->processId());
        mProcess->waitForFinished(10000);
        mProcess.reset();
    }

protected:
    bool launch(const QString &program, const QStringList &arguments, int port)
    {
        mProcess = std::make_unique<QProcess>();
        mProcess->setProcessChannelMode(QProcess::ForwardedChannels);
        mProcess->start(program, arguments);
        return mProcess->waitForStarted(10000) && waitForListener(port);
    }

private:
    std::unique_ptr<QProcess> mProcess;
};

// Debian's vsftpd on 127.0.0.1 and a free port with a configuration of the test's own: anonymous sign-in
// only (any password), its root the folder "ftp" of the test's folder (read-only, as vsftpd demands),
// "ftp/uploads" writable and "ftp/locked" not. Needs root (vsftpd drops to its "ftp" user).
class VsftpdServer : public ServerProcess {
public:
    explicit VsftpdServer(QString folder) : mFolder(std::move(folder)) {}

    QString root() const { return mFolder + QStringLiteral("/ftp"); }
    int port() const { return mPort; }
    // Uploads arrive at no more than this many bytes a second (0: as fast as they come). Set before start.
    // vsftpd slows a session's reads from the second on: a small file, which comes in one read, is not
    // slowed (HeldUploadFtpServer holds an upload open).
    void setMaximumRate(int bytesPerSecond) { mMaximumRate = bytesPerSecond; }
    // Sign-in and data over TLS only, with this certificate and key (PEM). Set before start.
    void requireTls(const QString &certificate, const QString &key)
    {
        mTls = QStringLiteral("ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
                              "force_anon_data_ssl=YES\nssl_sslv2=NO\nssl_sslv3=NO\nssl_tlsv1=YES\n"
                              "require_ssl_reuse=NO\nssl_ciphers=HIGH\nrsa_cert_file=%1\n"
                              "rsa_private_key_file=%2\n")
                   .arg(certificate, key);
    }

    bool start()
    {
        if (::geteuid() != 0)
            return false;
        const passwd *ftp = ::getpwnam("ftp");
        if (!ftp)
            return false;
        QDir().mkpath(root() + QStringLiteral("/uploads"));
        QDir().mkpath(root() + QStringLiteral("/locked"));
        // The chroot's folders must be reachable by the ftp user.
        for (QString path = root(); path.size() > 1; path = QFileInfo(path).path())
            if (path.startsWith(mFolder))
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                QFile::ExeOther);
        QFile::setPermissions(mFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ExeGroup | QFile::ExeOther);
        if (::chown(QFile::encodeName(root() + QStringLiteral("/uploads")).constData(), ftp->pw_uid,
                    ftp->pw_gid) != 0)
            return false;
        mPort = unusedLoopbackPort();
        const int passive = 40000 + (int(::getpid()) * 7 + mPort) % 20000;
        const QString config = mFolder + QStringLiteral("/vsftpd.conf");
        writeText(config, QStringLiteral("listen=YES\nlisten_ipv6=NO\nbackground=NO\n"
                                         "listen_address=127.0.0.1\nlisten_port=%1\n"
                                         "pasv_enable=YES\npasv_min_port=%2\npasv_max_port=%3\n"
                                         "pasv_address=127.0.0.1\n"
                                         "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=NO\n"
                                         "anon_root=%4\nwrite_enable=YES\nanon_upload_enable=YES\n"
                                         "anon_mkdir_write_enable=YES\nanon_umask=022\n"
                                         "anon_other_write_enable=NO\nseccomp_sandbox=NO\n"
                                         "isolate=NO\nisolate_network=NO\nuse_localtime=NO\n"
                                         "xferlog_enable=NO\nvsftpd_log_file=%5\nsyslog_enable=NO\n"
                                         "dirmessage_enable=NO\nconnect_from_port_20=NO\n"
                                         "secure_chroot_dir=/var/run/vsftpd/empty\n"
                                         "anon_max_rate=%6\n%7")
                              .arg(mPort)
                              .arg(passive)
                              .arg(passive + 20)
                              .arg(root(), mFolder + QStringLiteral("/vsftpd.log"))
                              .arg(mMaximumRate)
                              .arg(mTls)
                              .toUtf8());
        QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner);
        return launch(QStringLiteral("/usr/sbin/vsftpd"), {config}, mPort);
    }

private:
    QString mFolder;
    int mPort = 0;
    int mMaximumRate = 0;
    QString mTls;
};

// A certificate authority of the test's own ("ca.pem") and a certificate it signed for 127.0.0.1
// ("server.pem", key "server.key"), made with openssl in the folder.
inline bool makeLoopbackCertificate(const QString &folder)
{
    QDir().mkpath(folder);
    writeText(folder + QStringLiteral("/san.cnf"), "subjectAltName=IP:127.0.0.1\n");
    const auto run = [&](const QStringList &arguments) {
        QProcess openssl;
        openssl.setWorkingDirectory(folder);
        openssl.start(QStringLiteral("openssl"), arguments);
        return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit &&
               openssl.exitCode() == 0;
    };
    const QStringList key{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    return run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + key +
               QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                           QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                           QStringLiteral("-subj"), QStringLiteral("/CN=Ravik test authority")}) &&
           run(QStringList{QStringLiteral("req")} + key +
               QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                           QStringLiteral("server.csr"), QStringLiteral("-subj"),
                           QStringLiteral("/CN=127.0.0.1")}) &&
           run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("san.cnf")});
}

// OpenSSH's sshd on 127.0.0.1 and a free port, with a host key and configuration of the test's own,
// password sign-in for the user running the test and SFTP. It runs in a mount namespace of its own where
// the user's entries of /etc/passwd and /etc/shadow are copies that give the test's home folder and
// password, and /run is a folder of its own: nothing of the machine's accounts changes. Needs root.
class SshdServer : public ServerProcess {
public:
    explicit SshdServer(QString folder) : mFolder(std::move(folder)) {}

    QString home() const { return mFolder + QStringLiteral("/home"); }
    QString user() const { return mUser; }
    QString password() const { return QStringLiteral("sftp-test-password"); }
    int port() const { return mPort; }

    bool start(int port = 0)
    {
        if (::geteuid() != 0)
            return false;
        const passwd *self = ::getpwuid(::geteuid());
        if (!self)
            return false;
        mUser = QString::fromLocal8Bit(self->pw_name);
        QDir().mkpath(home());
        if (!QFileInfo::exists(mFolder + QStringLiteral("/hostkey")) && !makeHostKey())
            return false;
        QProcess hash;
        hash.start(QStringLiteral("openssl"), {QStringLiteral("passwd"), QStringLiteral("-6"), password()});
        if (!hash.waitForFinished(30000) || hash.exitCode() != 0)
            return false;
        const QByteArray crypted = hash.readAllStandardOutput().trimmed();
        if (!rewrite(QStringLiteral("/etc/shadow"), mFolder + QStringLiteral("/shadow"),
                     [&](QList<QByteArray> &fields) { fields[1] = crypted; }) ||
            !rewrite(QStringLiteral("/etc/passwd"), mFolder + QStringLiteral("/passwd"),
                     [&](QList<QByteArray> &fields) {
                         if (fields.size() > 5)
                             fields[5] = QFile::encodeName(home());
                     }))
            return false;
        mPort = port > 0 ? port : unusedLoopbackPort();
        writeText(mFolder + QStringLiteral("/sshd_config"),
                  QStringLiteral("ListenAddress 127.0.0.1:%1\nHostKey %2/hostkey\nPidFile %2/sshd.pid\n"
                                 "PasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                                 "PubkeyAuthentication no\nUsePAM no\nPermitRootLogin yes\n"
                                 "AuthorizedKeysFile none\nSubsystem sftp internal-sftp\nStrictModes no\n"
                                 "AllowUsers %3\n")
                      .arg(mPort)
                      .arg(mFolder, mUser)
                      .toUtf8());
        const QString script =
            QStringLiteral("mount --bind '%1/shadow' /etc/shadow && mount --bind '%1/passwd' /etc/passwd && "
                           "mount -t tmpfs -o mode=755 ravik-test-run /run && mkdir -p /run/sshd && "
                           "exec /usr/sbin/sshd -D -e -f '%1/sshd_config'")
                .arg(mFolder);
        // sh becomes sshd; its children are the connections.
        return launch(QStringLiteral("unshare"),
                      {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                       QStringLiteral("sh"), QStringLiteral("-c"), script},
                      mPort);
    }

    // A new host key: the server is then another machine under the same address.
    bool makeHostKey()
    {
        QFile::remove(mFolder + QStringLiteral("/hostkey"));
        QFile::remove(mFolder + QStringLiteral("/hostkey.pub"));
        QProcess keygen;
        keygen.start(QStringLiteral("ssh-keygen"),
                     {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                      QStringLiteral("-N"), QString(), QStringLiteral("-f"),
                      mFolder + QStringLiteral("/hostkey")});
        return keygen.waitForFinished(30000) && keygen.exitCode() == 0;
    }

private:
    bool rewrite(const QString &from, const QString &to, const std::function<void(QList<QByteArray> &)> &edit)
    {
        QFile source(from);
        if (!source.open(QIODevice::ReadOnly))
            return false;
        QByteArray out;
        for (const QByteArray &line : source.readAll().split('\n')) {
            QList<QByteArray> fields = line.split(':');
            if (!line.isEmpty() && fields.size() > 2 && fields.first() == mUser.toLocal8Bit()) {
                edit(fields);
                out += fields.join(':');
            } else {
                out += line;
            }
            out += '\n';
        }
        out.chop(1);
        writeText(to, out);
        // The copy of the password file may be read by all as the original; the shadow copy by root only.
        QFile::setPermissions(to, to.endsWith(QLatin1String("shadow"))
                                      ? QFile::ReadOwner | QFile::WriteOwner
                                      : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::ReadOther);
        return true;
    }

    QString mFolder;
    QString mUser;
    int mPort = 0;
};

// An FTP server of the test's own on 127.0.0.1 that takes any sign-in and every command an upload needs,
// takes in what a STOR sends and confirms it only once the test lets uploads finish: until then the upload
// stays open. vsftpd's rate limit cannot stand in: it slows a session's reads from the second on, so a
// small file, which comes in with one read, goes through at full speed.
class HeldUploadFtpServer {
public:
    HeldUploadFtpServer() = default;
    HeldUploadFtpServer(const HeldUploadFtpServer &) = delete;
    HeldUploadFtpServer &operator=(const HeldUploadFtpServer &) = delete;
    ~HeldUploadFtpServer() { stop(); }

    bool start()
    {
        mListener = listenOnLoopback(&mPort);
        if (mListener < 0)
            return false;
        mAcceptor = std::thread([this] { acceptConnections(); });
        return true;
    }
    int port() const { return mPort; }
    // The uploads begun so far: a STOR answered and its data connection taken.
    int uploadsBegun() const { return mUploadsBegun.load(); }
    // The uploads the server confirmed (226) so far.
    int uploadsConfirmed() const { return mUploadsConfirmed.load(); }
    // Uploads held (as the server starts) or confirmed once their data is in, those held so far at once.
    void holdUploads() { setHolding(true); }
    void letUploadsFinish() { setHolding(false); }

    void stop()
    {
        if (mStopping.exchange(true))
            return;
        setHolding(true);
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            for (int socket : mOpenSockets)
                ::shutdown(socket, SHUT_RDWR);
        }
        if (mListener >= 0)
            ::shutdown(mListener, SHUT_RDWR);
        if (mAcceptor.joinable())
            mAcceptor.join();
        for (std::thread &session : mSessions)
            if (session.joinable())
                session.join();
        if (mListener >= 0)
            ::close(mListener);
        mListener = -1;
    }

private:
    void setHolding(bool holding)
    {
        {
            const std::lock_guard<std::mutex> lock(mHoldMutex);
            mHolding = holding;
        }
        mHoldChanged.notify_all();
    }

    // Once the test lets it finish: false when the server stops first.
    bool waitUntilLetFinish()
    {
        std::unique_lock<std::mutex> lock(mHoldMutex);
        mHoldChanged.wait(lock, [this] { return !mHolding || mStopping.load(); });
        return !mStopping.load();
    }

    static int listenOnLoopback(int *port)
    {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0)
            return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
            ::listen(socket, 8) != 0 ||
            ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            ::close(socket);
            return -1;
        }
        *port = ntohs(address.sin_port);
        return socket;
    }

    void untrackAndClose(int socket)
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            std::erase(mOpenSockets, socket);
        }
        ::close(socket);
    }

    // A socket shut down by stop() from another thread; false once it is stopping.
    bool track(int socket)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        if (mStopping.load())
            return false;
        mOpenSockets.push_back(socket);
        return true;
    }

    void acceptConnections()
    {
        while (!mStopping.load()) {
            const int client = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (!track(client)) {
                ::close(client);
                return;
            }
            const std::lock_guard<std::mutex> lock(mMutex);
            mSessions.emplace_back([this, client] { serve(client); });
        }
    }

    static bool send(int socket, const QByteArray &reply)
    {
        const QByteArray line = reply + "\r\n";
        return ::send(socket, line.constData(), size_t(line.size()), MSG_NOSIGNAL) == line.size();
    }

    // One control connection, a command a line.
    void serve(int client)
    {
        int passive = -1;
        QByteArray pending;
        bool open = send(client, "220 held-upload test server");
        while (open && !mStopping.load()) {
            const qsizetype end = pending.indexOf("\r\n");
            if (end < 0) {
                char buffer[4096];
                const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                pending.append(buffer, qsizetype(got));
                continue;
            }
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 2);
            const QByteArray verb = line.split(' ').constFirst().toUpper();
            if (verb == "USER")
                open = send(client, "331 any password will do");
            else if (verb == "PASS")
                open = send(client, "230 signed in");
            else if (verb == "PWD")
                open = send(client, "257 \"/\" is the folder");
            else if (verb == "CWD" || verb == "CDUP")
                open = send(client, "250 folder changed");
            else if (verb == "TYPE" || verb == "NOOP" || verb == "OPTS" || verb == "MODE" || verb == "STRU")
                open = send(client, "200 fine");
            else if (verb == "QUIT") {
                send(client, "221 goodbye");
                break;
            } else if (verb == "EPSV" || verb == "PASV") {
                if (passive >= 0)
                    untrackAndClose(passive);
                int port = 0;
                passive = listenOnLoopback(&port);
                if (passive < 0 || !track(passive))
                    open = send(client, "425 no data connection");
                else if (verb == "EPSV")
                    open = send(client,
                                "229 Entering Extended Passive Mode (|||" + QByteArray::number(port) + "|)");
                else
                    open = send(client, "227 Entering Passive Mode (127,0,0,1," +
                                            QByteArray::number(port / 256) + ',' +
                                            QByteArray::number(port % 256) + ')');
            } else if (verb == "STOR" && passive >= 0) {
                open = send(client, "150 send it");
                const int data = ::accept4(passive, nullptr, nullptr, SOCK_CLOEXEC);
                if (data >= 0 && track(data)) {
                    ++mUploadsBegun;
                    char buffer[4096];
                    ssize_t got;
                    do
                        got = ::recv(data, buffer, sizeof(buffer), 0);
                    while (got > 0);
                    untrackAndClose(data);
                    if (waitUntilLetFinish() && send(client, "226 stored"))
                        ++mUploadsConfirmed;
                } else if (data >= 0) {
                    ::close(data);
                }
            } else
                open = send(client, "502 not here");
        }
        if (passive >= 0)
            untrackAndClose(passive);
        untrackAndClose(client);
    }

    int mListener = -1;
    int mPort = 0;
    std::atomic<bool> mStopping{false};
    std::atomic<int> mUploadsBegun{0};
    std::atomic<int> mUploadsConfirmed{0};
    std::mutex mHoldMutex;
    std::condition_variable mHoldChanged;
    bool mHolding = true;
    std::mutex mMutex;
    std::vector<int> mOpenSockets;
    std::thread mAcceptor;
    std::vector<std::thread> mSessions;
};

} // namespace testsupport
