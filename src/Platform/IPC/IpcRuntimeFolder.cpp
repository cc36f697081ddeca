/*
 * Works out where a connection name's socket lives. The name is checked first, then the private
 * folder is found or made, and last the full path is measured against what a socket address can
 * hold. The folder is "ravik" under XDG_RUNTIME_DIR, or "ravik-runtime" in the user's cache folder
 * when that variable is unset or empty. An empty string reports failure at each stage, with the
 * reason in the optional error.
 */
#include "Platform/IPC/IpcRuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::ipc {

namespace {

bool fail(Error *error, const QString &text)
{
    if (error)
        *error = Error::withDescription(kIpcErrorDomain, 1, text);
    return false;
}

bool ensurePrivateFolder(const QString &path, Error *error)
{
    const QByteArray native = QFile::encodeName(path);
    // A folder that already exists is no failure here; the checks below decide whether it will do.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(
            error,
            QStringLiteral("cannot make %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info {};
    // Looks at the entry itself and does not follow a symbolic link, so a link is refused as not a
    // folder even if it leads to one.
    if (::lstat(native.constData(), &info) != 0)
        return fail(
            error,
            QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(info.st_mode))
        return fail(error, QStringLiteral("%1 is not a folder").arg(path));
    if (info.st_uid != ::geteuid())
        return fail(error, QStringLiteral("%1 belongs to another user").arg(path));
    // The mask picks the group and other bits: mode 0755 leaves 055 and is set to 0700, while 0700
    // leaves 0 and is not touched.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return fail(error, QStringLiteral("cannot close %1 to other users").arg(path));
    return true;
}

} // namespace

QString runtimeFolder(Error *error)
{
    const QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!base.isEmpty()) {
        const QString folder = QDir(base).filePath(QStringLiteral("ravik"));
        return ensurePrivateFolder(folder, error) ? folder : QString();
    }
    // Without a runtime folder the sockets go into the user's own cache folder, never the shared /tmp,
    // where another user could take the name first and keep the programs from linking.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache)) {
        fail(error, QStringLiteral("no runtime folder and no cache folder to put the link's sockets in"));
        return {};
    }
    const QString folder = QDir(cache).filePath(QStringLiteral("ravik-runtime"));
    return ensurePrivateFolder(folder, error) ? folder : QString();
}

bool isValidName(const QString &name)
{
    // One to 100 characters, the first of them not a dot; "a.b" passes, while ".a" fails here and
    // "a..b" fails the test below.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,99}$"));
    return pattern.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

QString socketPathForName(const QString &name, Error *error)
{
    if (!isValidName(name)) {
        fail(error, QStringLiteral("invalid connection name \"%1\"").arg(name));
        return {};
    }
    const QString folder = runtimeFolder(error);
    if (folder.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(name);
    // Equal length is refused too, since the terminating null needs a byte: with a field of 108
    // bytes the longest path has 107.
    if (QFile::encodeName(path).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        fail(error, QStringLiteral("socket path too long: %1").arg(path));
        return {};
    }
    return path;
}

} // namespace platform::ipc
