#include "Platform/IPC/IpcRuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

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
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(
            error,
            QStringLiteral("cannot make %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return fail(
            error,
            QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(info.st_mode))
        return fail(error, QStringLiteral("%1 is not a folder").arg(path));
    if (info.st_uid != ::geteuid())
        return fail(error, QStringLiteral("%1 belongs to another user").arg(path));
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return fail(error, QStringLiteral("cannot close %1 to other users").arg(path));
    return true;
}

} // namespace

QString runtimeFolder(Error *error)
{
    const QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = base.isEmpty() ? QStringLiteral("/tmp/ravik-%1").arg(::geteuid())
                                          : QDir(base).filePath(QStringLiteral("ravik"));
    if (!ensurePrivateFolder(folder, error))
        return {};
    return folder;
}

bool isValidName(const QString &name)
{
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
    if (QFile::encodeName(path).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        fail(error, QStringLiteral("socket path too long: %1").arg(path));
        return {};
    }
    return path;
}

} // namespace platform::ipc
