#include "Platform/Foundation/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char *kTagsAttribute = "user.xdg.tags";

// Records the current errno for path and answers false.
bool failed(const QString &path, Error *error)
{
    const int code = errno;
    if (error)
        *error = Error(kPOSIXErrorDomain, code,
                       {{kLocalizedDescriptionKey, QString::fromLocal8Bit(std::strerror(code))},
                        {kFilePathErrorKey, path}});
    return false;
}

} // namespace

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

std::optional<qint64> availableDiskSpace(const QString &path, Error *error)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0) {
        failed(path, error);
        return std::nullopt;
    }
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

bool isWritablePath(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

bool setFileTags(const QString &path, const QStringList &tags, Error *error)
{
    const QByteArray value = tags.join(QLatin1Char(',')).toUtf8();
    if (::setxattr(QFile::encodeName(path).constData(), kTagsAttribute, value.constData(),
                   size_t(value.size()), 0) == 0)
        return true;
    return failed(path, error);
}

bool createFileWithMode(const QString &path, int mode, Error *error)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, mode_t(mode));
    if (fd < 0)
        return failed(path, error);
    ::close(fd);
    return setPathMode(path, mode, error);
}

bool setPathMode(const QString &path, int mode, Error *error)
{
    if (::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0)
        return true;
    return failed(path, error);
}

bool createFolderPath(const QString &path, int mode, int intermediateMode, Error *error)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return failed(path, error);
    }
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        current += QLatin1Char('/') + parts.at(i);
        const bool last = i == parts.size() - 1;
        const QByteArray native = QFile::encodeName(current);
        struct stat info {};
        if (::stat(native.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                errno = last ? EEXIST : ENOTDIR;
                return failed(path, error);
            }
            continue;
        }
        if (::mkdir(native.constData(), mode_t(last ? mode : intermediateMode)) != 0 && errno != EEXIST)
            return failed(path, error);
    }
    return setPathMode(absolute, mode, error);
}

} // namespace platform
