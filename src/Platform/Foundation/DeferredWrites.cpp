#include "Platform/Foundation/DeferredWrites.h"

#include "Platform/Foundation/FileSystem.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

thread_local PendingWrites *tCurrentWrites = nullptr;

// Flushes at most this many files at a time: enough for the disk to take their waits together.
constexpr int kMostFlushesAtOnce = 8;

bool syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    int result;
    do
        result = ::fdatasync(fd);
    while (result != 0 && errno == EINTR);
    return ::close(fd) == 0 && result == 0;
}

bool writeAll(int fd, const QByteArray &data)
{
    for (qsizetype written = 0; written < data.size();) {
        const ssize_t step = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (step < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += step;
    }
    return true;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Writes data aside the destination under a name of its own, with the permissions the destination has
// (or those of a new file), unflushed; empty with errorString set when it cannot.
QString writeTemporary(const QByteArray &data, const QString &path, QString *errorString)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat existing {};
    const bool replaces = ::stat(native.constData(), &existing) == 0;
    if (replaces && S_ISDIR(existing.st_mode)) {
        if (errorString)
            *errorString = systemError(EISDIR);
        return {};
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temporary =
            path + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16,
                                             QLatin1Char('0'));
        const QByteArray name = QFile::encodeName(temporary);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        bool written = (!replaces || ::fchmod(fd, existing.st_mode & 07777) == 0) && writeAll(fd, data);
        const int code = errno;
        written = ::close(fd) == 0 && written;
        if (written)
            return temporary;
        ::unlink(name.constData());
        errno = code;
        break;
    }
    if (errorString)
        *errorString = systemError(errno);
    return {};
}

} // namespace

PendingWrites::~PendingWrites()
{
    discard();
}

PendingWrites::PendingWrites(PendingWrites &&other) noexcept
    : mFiles(std::exchange(other.mFiles, {})), mReplacements(std::exchange(other.mReplacements, {}))
{
}

PendingWrites &PendingWrites::operator=(PendingWrites &&other) noexcept
{
    if (this != &other) {
        discard();
        mFiles = std::exchange(other.mFiles, {});
        mReplacements = std::exchange(other.mReplacements, {});
    }
    return *this;
}

void PendingWrites::addFile(const QString &path)
{
    mFiles.append(path);
}

void PendingWrites::addReplacement(const QString &temporary, const QString &destination)
{
    mReplacements.append({temporary, destination});
}

QStringList PendingWrites::filesToSync() const
{
    QStringList files = mFiles;
    for (const auto &replacement : mReplacements)
        files.append(replacement.first);
    return files;
}

bool PendingWrites::putReplacementsInPlace()
{
    bool result = true;
    while (result && !mReplacements.isEmpty()) {
        const auto [temporary, destination] = mReplacements.takeFirst();
        result = ::rename(QFile::encodeName(temporary).constData(),
                          QFile::encodeName(destination).constData()) == 0;
        if (!result)
            ::unlink(QFile::encodeName(temporary).constData());
    }
    discard();
    return result;
}

void PendingWrites::discard()
{
    for (const auto &replacement : std::as_const(mReplacements))
        ::unlink(QFile::encodeName(replacement.first).constData());
    mReplacements.clear();
}

DeferredSyncScope::DeferredSyncScope(PendingWrites &writes) : mPrevious(tCurrentWrites)
{
    tCurrentWrites = &writes;
}

DeferredSyncScope::~DeferredSyncScope()
{
    tCurrentWrites = mPrevious;
}

PendingWrites *DeferredSyncScope::current()
{
    return tCurrentWrites;
}

bool writeFileAtomically(const QByteArray &data, const QString &path, QString *errorString)
{
    if (PendingWrites *pending = DeferredSyncScope::current()) {
        const QString temporary = writeTemporary(data, path, errorString);
        if (temporary.isEmpty())
            return false;
        pending->addReplacement(temporary, path);
        return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !writeInPieces(file, data) || !file.commit()) {
        if (errorString)
            *errorString = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

QList<bool> syncFiles(const QStringList &paths)
{
    // One element per path, each written by one thread only (a packed bit vector would share words).
    QList<bool> synced(paths.size(), false);
    bool *results = synced.data();
    std::atomic<qsizetype> next{0};
    const auto flushRemaining = [&] {
        for (qsizetype index = next++; index < paths.size(); index = next++)
            results[index] = syncFile(paths.at(index));
    };
    // Each flush mostly waits for the disk: waiting for several at once costs about one wait.
    std::vector<std::thread> helpers;
    const qsizetype helperCount = std::min<qsizetype>(paths.size(), kMostFlushesAtOnce) - 1;
    for (qsizetype helper = 0; helper < helperCount; ++helper)
        helpers.emplace_back(flushRemaining);
    flushRemaining();
    for (std::thread &helper : helpers)
        helper.join();
    return synced;
}

} // namespace platform
