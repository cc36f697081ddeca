/*
 * Speaks FTP through libcurl, with a fresh handle for each network call. The public methods set
 * what is particular to them (a listing, a command, an upload) on a Handle, build the address with
 * urlFor() and pass both to perform(). That adds the sign-in, the time limits and the cancel
 * check, blocks until the transfer ends and turns a failure into an Error. Between calls the
 * object keeps just the server's address, the sign-in and a borrowed cancel flag, so no connection
 * has to be looked after.
 */
#include "Platform/Network/FtpClient.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>

#include <cerrno>
#include <memory>
#include <sys/socket.h>

namespace platform {

namespace {

// The codes a dropped connection, a connect time-out and an unreachable host are told by.
constexpr qint64 kConnectionDropped = 57;
constexpr qint64 kConnectTimedOut = 60;
constexpr qint64 kHostUnreachable = 65;

// Global set-up has to come before the first easy handle. As a function-local static in Handle()
// it runs once, even when two workers make their first handles together.
struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Owns the libcurl handle and what libcurl points into during a transfer. curl stays null when
// curl_easy_init() fails: the methods then skip their options and perform() reports it.
struct Handle {
    Handle()
    {
        static CurlGlobal global;
        curl = curl_easy_init();
        errorText[0] = '\0';
    }
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
        // Freed after the handle, since libcurl keeps the list's pointer rather than a copy.
        if (quote)
            curl_slist_free_all(quote);
    }
    CURL *curl = nullptr;
    curl_slist *quote = nullptr;
    // Written by libcurl while perform() runs. It starts empty, so a failure without a text of its
    // own can be told.
    char errorText[CURL_ERROR_SIZE];
};

// A return other than the size offered makes libcurl end the transfer with a write error, so the
// full count is answered.
size_t collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// Takes the place of libcurl's default, which writes received data to standard output.
size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// What readFile() needs from one call to the next. The file and the callback are borrowed from
// uploadFile(), which blocks until libcurl is done with them.
struct Upload {
    QFile *file;
    qint64 total;
    const std::function<void(double)> *progress;
    qint64 sent = 0;
};

size_t readFile(char *buffer, size_t size, size_t count, void *source)
{
    auto *upload = static_cast<Upload *>(source);
    const qint64 read = upload->file->read(buffer, qint64(size * count));
    // Answering 0 here would pass for the end of the file.
    if (read < 0)
        return CURL_READFUNC_ABORT;
    upload->sent += read;
    // An empty file has a total of 0 and reports nothing, which avoids a division by zero. With a
    // total of 200, reads of 50 and 150 report 0.25 and 1.
    if (*upload->progress && upload->total > 0)
        (*upload->progress)(double(upload->sent) / double(upload->total));
    return size_t(read);
}

// A result other than 0 makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, the code
// isCancellation() looks for. A null flag means the call cannot be cancelled.
int checkCancel(void *flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *cancelled = static_cast<const std::atomic<bool> *>(flag);
    return cancelled && cancelled->load() ? 1 : 0;
}

// Encodes each component by itself, so the slashes stay separators while "#", "?" or "%" in a name
// lose their meaning in a URL. "/a b//c/" becomes "/a%20b/c".
QByteArray encodedPath(const QString &path)
{
    QByteArray encoded;
    for (const QString &component : path.split(u'/', Qt::SkipEmptyParts))
        encoded += '/' + QUrl::toPercentEncoding(component);
    return encoded;
}

} // namespace

FtpClient::FtpClient(QString host, int port, QString user, QString password)
    : mHost(std::move(host)), mPort(port > 0 && port <= 65535 ? port : 21), mUser(std::move(user)),
      mPassword(std::move(password))
{
    if (mHost.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        mHost = mHost.mid(6);
    while (mHost.endsWith(u'/'))
        mHost.chop(1);
}

bool FtpClient::isCancellation(const Error &error)
{
    return error.code() == CURLE_ABORTED_BY_CALLBACK;
}

QByteArray FtpClient::urlFor(const QString &path, bool absolute, bool folder) const
{
    // A bare IPv6 address needs brackets, or its colons would run into the port's.
    const QString host = mHost.contains(u':') && !mHost.startsWith(u'[') ? u'[' + mHost + u']' : mHost;
    QByteArray url = "ftp://" + QUrl::toPercentEncoding(host, "[]:") + ':' + QByteArray::number(mPort);
    // A leading %2F makes the path start at the server's root instead of the sign-in folder.
    if (absolute)
        url += "/%2F";
    QByteArray rest = encodedPath(path);
    // The %2F already stands for the first slash.
    if (absolute && rest.startsWith('/'))
        rest.remove(0, 1);
    url += rest;
    if (folder && !url.endsWith('/'))
        url += '/';
    return url;
}

namespace {

// Runs the transfer the caller has prepared. The options set here are common to all calls; error
// may be null, and is left alone on success.
bool perform(Handle &handle, const QByteArray &url, const QString &user, const QString &password,
             const std::atomic<bool> *cancelled, Error *error)
{
    CURL *curl = handle.curl;
    if (!curl) {
        if (error)
            *error = Error::withDescription(QString::number(CURLE_FAILED_INIT), CURLE_FAILED_INIT,
                                            QStringLiteral("libcurl could not start"));
        return false;
    }
    const QByteArray name = user.isEmpty() ? QByteArray("anonymous") : user.toUtf8();
    const QByteArray secret = password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, name.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, secret.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, handle.errorText);
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    // The certificates trusted are the system's, or those of OpenSSL's SSL_CERT_FILE where it is set, as
    // for the program's other secure connections (libcurl itself reads only the bundle it was built with).
    const QByteArray trusted = qgetenv("SSL_CERT_FILE");
    if (!trusted.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, trusted.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 60L);
    // A server that stops answering in the middle is given up after a minute without a byte.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // libcurl calls the progress function, and with it the cancel check, only when progress is
    // switched on.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(cancelled));
    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        // Stopped while the server still owes a reply (an upload it has not confirmed): libcurl keeps the
        // connection and, letting go of it at the cleanup, says QUIT and waits minutes, heeding no cancel,
        // for a server that may never read it. The connection is ended here, so nothing waits on it.
        curl_socket_t control = CURL_SOCKET_BAD;
        // Shut down but not closed: the descriptor still belongs to libcurl, which closes it at
        // the cleanup.
        if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &control) == CURLE_OK &&
            control != CURL_SOCKET_BAD)
            ::shutdown(control, SHUT_RDWR);
    }
    if (result == CURLE_OK)
        return true;
    if (!error)
        return false;
    // Results not singled out below keep libcurl's own number, among them the one for a cancelled
    // call.
    qint64 code = result;
    long reply = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    long osError = 0;
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
    switch (result) {
    // A refused MKD answered with 550 gives code 550.
    case CURLE_QUOTE_ERROR:
        // The server refused the command: its reply tells why.
        code = reply > 0 ? reply : qint64(result);
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_ACCEPT_FAILED:
        code = kConnectionDropped;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        // Without any reply the server was never reached in time. A stall after a reply keeps
        // libcurl's own time-out code.
        if (reply == 0)
            code = kConnectTimedOut;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        // Not a time-out (libcurl's 60 is also a failed verification): nothing went over the connection.
        code = kFtpSecureConnectionRefused;
        break;
    case CURLE_COULDNT_CONNECT:
        if (osError == EHOSTUNREACH)
            code = kHostUnreachable;
        break;
    default:
        break;
    }
    QString description = QString::fromUtf8(handle.errorText);
    if (description.isEmpty())
        description = QString::fromUtf8(curl_easy_strerror(result));
    *error = Error::withDescription(QString::number(code), code, description);
    return false;
}

} // namespace

// Asks for a listing just to make libcurl sign in, and throws the names away. The start folder is
// what the server reported during the sign-in.
bool FtpClient::homeDirectory(QString *home, Error *error)
{
    Handle handle;
    if (handle.curl) {
        curl_easy_setopt(handle.curl, CURLOPT_DIRLISTONLY, 1L);
        curl_easy_setopt(handle.curl, CURLOPT_WRITEFUNCTION, discard);
    }
    if (!perform(handle, urlFor({}, false, true), mUser, mPassword, mCancelled, error))
        return false;
    char *entry = nullptr;
    curl_easy_getinfo(handle.curl, CURLINFO_FTP_ENTRY_PATH, &entry);
    // The text belongs to the handle, so it is copied before the handle goes.
    if (home)
        *home = entry && *entry ? QString::fromUtf8(entry) : QStringLiteral("/");
    return true;
}

bool FtpClient::listFolder(const QString &folder, QList<RemoteEntry> *entries, Error *error)
{
    Handle handle;
    QByteArray listing;
    if (handle.curl) {
        curl_easy_setopt(handle.curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(handle.curl, CURLOPT_WRITEDATA, &listing);
    }
    if (!perform(handle, urlFor(folder, true, true), mUser, mPassword, mCancelled, error))
        return false;
    if (entries)
        *entries = parseListing(listing);
    return true;
}

// Sends MKD with a path from the root: parent "docs" and name "new" give "/docs/new". The address
// is the sign-in folder, as the command itself carries the path.
bool FtpClient::createFolder(const QString &parent, const QString &name, Error *error)
{
    Handle handle;
    QString path = parent;
    if (!path.endsWith(u'/'))
        path += u'/';
    path += name;
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    const QByteArray command = "MKD " + path.toUtf8();
    handle.quote = curl_slist_append(nullptr, command.constData());
    if (handle.curl) {
        curl_easy_setopt(handle.curl, CURLOPT_QUOTE, handle.quote);
        // No listing is wanted, just the sign-in and the command.
        curl_easy_setopt(handle.curl, CURLOPT_NOBODY, 1L);
    }
    return perform(handle, urlFor({}, false, true), mUser, mPassword, mCancelled, error);
}

bool FtpClient::uploadFile(const QString &localFile, const QString &folder, const QString &name, Error *error,
                           const std::function<void(double)> &progress)
{
    // Opened before any connection is made, so an unreadable local file costs no sign-in.
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = Error::withDescription(QStringLiteral("-550"), -550, file.errorString());
        return false;
    }
    Handle handle;
    Upload upload{&file, file.size(), &progress};
    if (handle.curl) {
        curl_easy_setopt(handle.curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(handle.curl, CURLOPT_READFUNCTION, readFile);
        curl_easy_setopt(handle.curl, CURLOPT_READDATA, &upload);
        curl_easy_setopt(handle.curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    }
    QString path = folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    path += name;
    return perform(handle, urlFor(path, false, false), mUser, mPassword, mCancelled, error);
}

QList<RemoteEntry> FtpClient::parseListing(const QByteArray &listing)
{
    // "drwxr-xr-x 2 owner group 4096 Dec 28 10:00 name": the name is what follows the time or year.
    static const QRegularExpression line(QStringLiteral(
        R"(^([-dlcbps][-rwxsStTlL]{9})\S*\s+\d+\s+\S+\s+\S+\s+\d+\s+\S+\s+\d+\s+[\d:]+\s(.*)$)"));
    QList<RemoteEntry> entries;
    for (const QByteArray &raw : listing.split('\n')) {
        QString text = QString::fromUtf8(raw);
        if (text.endsWith(u'\r'))
            text.chop(1);
        // Lines of another shape, such as "total 12" or the empty piece after the last line break,
        // are passed over. The expression takes one blank before the name, so further leading
        // blanks stay part of it.
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            continue;
        const QString name = match.captured(2);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        QString permissions = match.captured(1);
        // Devices, pipes and sockets are shown as plain entries: "crw-rw-rw-" becomes
        // "-rw-rw-rw-".
        if (permissions.at(0) != u'd' && permissions.at(0) != u'l')
            permissions[0] = u'-';
        entries.append({name, permissions});
    }
    return entries;
}

} // namespace platform
