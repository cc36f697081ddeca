#include "Platform/Foundation/FileSystem.h"

#include "Platform/Foundation/DeferredWrites.h"
#include "Platform/Foundation/FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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

std::optional<FileStatus> fileStatus(const QString &path, bool followLinks, bool *missing)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    const int result = followLinks ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info);
    if (missing)
        *missing = result != 0 && errno == ENOENT;
    if (result != 0)
        return std::nullopt;
    FileStatus status;
    status.device = quint64(info.st_dev);
    status.inode = quint64(info.st_ino);
    status.ownerId = uint(info.st_uid);
    status.isFolder = S_ISDIR(info.st_mode);
    status.isRegularFile = S_ISREG(info.st_mode);
    status.mode = int(info.st_mode & 07777);
    status.modifiedSeconds = qint64(info.st_mtim.tv_sec);
    status.modifiedNanoseconds = qint64(info.st_mtim.tv_nsec);
    return status;
}

uint currentUserId()
{
    return uint(::getuid());
}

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

QStringList fileTags(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const ssize_t size = ::getxattr(native.constData(), kTagsAttribute, nullptr, 0);
    if (size <= 0)
        return {};
    QByteArray value(size, Qt::Uninitialized);
    const ssize_t read = ::getxattr(native.constData(), kTagsAttribute, value.data(), size_t(value.size()));
    if (read <= 0)
        return {};
    value.truncate(read);
    return QString::fromUtf8(value).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

namespace {

// A folder made (or found) with exactly mode 0700, a real folder of this user, not a link to one.
bool ensurePrivateFolder(const QString &path, Error *error)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return failed(path, error);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return failed(path, error);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        errno = S_ISLNK(info.st_mode) ? ELOOP : EPERM;
        return failed(path, error);
    }
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return failed(path, error);
    return true;
}

// This program's own folder of private temporary folders, made and checked.
QString ownTemporaryRoot(Error *error)
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat info {};
    const bool runtimeUsable = !base.isEmpty() && ::stat(QFile::encodeName(base).constData(), &info) == 0 &&
                               S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
                               (info.st_mode & 077) == 0;
    if (!runtimeUsable) {
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (base.isEmpty() || !QDir().mkpath(base)) {
            errno = ENOENT;
            failed(base, error);
            return {};
        }
    }
    QString application = safeFileName(QCoreApplication::applicationName());
    if (application.isEmpty())
        application = QStringLiteral("application");
    const QString own = base + u'/' + application + QStringLiteral("-tmp");
    return ensurePrivateFolder(own, error) ? own : QString();
}

} // namespace

QString privateTemporaryFolder(const QString &name, Error *error)
{
    const QString own = ownTemporaryRoot(error);
    if (own.isEmpty())
        return {};
    const QString folder = own + u'/' + safeFileName(name);
    return ensurePrivateFolder(folder, error) ? folder : QString();
}

bool clearPrivateTemporaryFolders(Error *error)
{
    const QString own = ownTemporaryRoot(error);
    return !own.isEmpty() && clearFolder(own, error);
}

bool clearFolder(const QString &path, Error *error)
{
    bool cleared = true;
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QByteArray native = QFile::encodeName(entry.absoluteFilePath());
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            if (!clearFolder(entry.absoluteFilePath(), error) || ::rmdir(native.constData()) != 0)
                cleared = failed(entry.absoluteFilePath(), error);
        } else if (::unlink(native.constData()) != 0) {
            cleared = failed(entry.absoluteFilePath(), error);
        }
    }
    return cleared;
}

namespace {

// The file name a unique path tries at number (1 is the name itself), and the name made safe and short
// enough for the extension and a number.
struct UniqueNames {
    UniqueNames(const QString &folder, const QString &name, const QString &extension)
        : folder(folder), suffix(extension.isEmpty() ? QString() : u'.' + extension),
          base(safeFileName(name, QFile::encodeName(suffix).size() + 12))
    {
        if (base.isEmpty())
            base = QStringLiteral("Untitled");
    }
    QString at(int number) const
    {
        return number <= 1 ? folder + u'/' + base + suffix
                           : folder + u'/' + base + u' ' + QString::number(number) + suffix;
    }
    QString folder;
    QString suffix;
    QString base;
};

} // namespace

QString uniqueFilePath(const QString &folder, const QString &name, const QString &extension)
{
    const UniqueNames names(folder, name, extension);
    QString candidate = names.at(1);
    for (int number = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++number)
        candidate = names.at(number);
    return candidate;
}

QString createUniqueFile(const QString &folder, const QString &name, const QString &extension, Error *error)
{
    const UniqueNames names(folder, name, extension);
    for (int number = 1;; ++number) {
        const QString candidate = names.at(number);
        // Never opens what is there already, a link included: the name is taken, the next one is tried.
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) {
            failed(candidate, error);
            return {};
        }
    }
}

QString createPrivateTemporaryFile(const QString &folderName, const QString &name, const QString &extension,
                                   Error *error)
{
    const QString folder = privateTemporaryFolder(folderName, error);
    return folder.isEmpty() ? QString() : createUniqueFile(folder, name, extension, error);
}

namespace {

// The bytes of in written to out: the file system's shared blocks where it has them, else a copy inside
// the kernel, else through a buffer (a file system that offers neither).
bool copyContents(int in, int out, off_t size)
{
    if (::ioctl(out, FICLONE, in) == 0)
        return true;
    off_t left = size;
    while (left > 0) {
        const ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
        if (moved > 0) {
            left -= moved;
            continue;
        }
        if (moved == 0)
            return true; // the file got shorter meanwhile: what it holds is copied
        if (errno == EINTR)
            continue;
        if (left != size || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP))
            return false;
        break;
    }
    if (left == 0)
        return true;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t read = ::read(in, buffer.data(), size_t(buffer.size()));
        if (read == 0)
            return true;
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t written = 0; written < read;) {
            const ssize_t step = ::write(out, buffer.constData() + written, size_t(read - written));
            if (step < 0 && errno != EINTR)
                return false;
            written += std::max<ssize_t>(step, 0);
        }
    }
}

} // namespace

bool copyFile(const QString &source, const QString &destination, Error *error)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failed(source, error);
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (info.st_mode != 0)
            errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        const bool result = failed(source, error);
        ::close(in);
        return result;
    }
    const int out =
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0) {
        const bool result = failed(destination, error);
        ::close(in);
        return result;
    }
    // Inside a deferred scope the copy is flushed later, together with the rest of its set.
    PendingWrites *pending = DeferredSyncScope::current();
    bool copied = copyContents(in, out, info.st_size) && (pending || ::fdatasync(out) == 0);
    const int code = errno;
    copied = ::close(out) == 0 && copied;
    ::close(in);
    if (copied) {
        if (pending)
            pending->addFile(destination);
        return true;
    }
    errno = code;
    failed(destination, error);
    ::unlink(to.constData());
    return false;
}

bool linkOrCopyFile(const QString &source, const QString &destination, Error *error)
{
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) == 0)
        return true;
    // Something is there already, which a copy must not replace either.
    if (errno == EEXIST)
        return failed(destination, error);
    return copyFile(source, destination, error);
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

bool writeInPieces(QIODevice &device, const char *data, qsizetype size)
{
    constexpr qsizetype kPiece = 1 << 20;
    for (qsizetype done = 0; done < size;) {
        const qsizetype piece = std::min(kPiece, size - done);
        if (device.write(data + done, piece) != piece)
            return false;
        done += piece;
    }
    return true;
}

bool replaceFileUnsynced(const QString &path, const QByteArray &data, QString *reason)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray partial = target + ".XXXXXX";
    const int descriptor = ::mkstemp(partial.data());
    if (descriptor < 0) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool written = ::fchmod(descriptor, 0666 & ~mask) == 0;
    for (qsizetype done = 0; written && done < data.size();) {
        const ssize_t count = ::write(descriptor, data.constData() + done, size_t(data.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        done += written ? count : 0;
    }
    written = ::close(descriptor) == 0 && written && ::rename(partial.constData(), target.constData()) == 0;
    if (!written) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(partial.constData());
    }
    return written;
}

} // namespace platform
