/*
 * Unpacks a zip archive in two passes over its entries. The first checks each name and file type
 * and keeps the entry's details, so a refused archive leaves nothing on disk; the second makes the
 * folders and writes the files. Both passes split names with the same function, so what was
 * checked is what is written. The first failure ends the work and leaves what was already written
 * in place.
 */
#include "Platform/Update/ZipUnpacker.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr quint16 kMadeOnUnix = 3;

// Returns false so that callers can report and leave in one statement; error may be null.
bool fail(Error *error, qint64 code, const QString &description)
{
    if (error)
        *error = Error::withDescription(kZipUnpackerErrorDomain, code, description);
    return false;
}

// The entry's path components, or none when the name leaves the folder.
QStringList safeComponents(const QString &name, bool *isFolder)
{
    *isFolder = name.endsWith(QLatin1Char('/'));
    // A NUL would cut the name short in the system calls, and some zip writers use the backslash
    // as a separator, so both are refused.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)))
        return {};
    QStringList components;
    // "a//./b" gives a and b. Any ".." refuses the name, even in "a/../b", which would stay
    // inside. A name such as "./" also yields no components and is refused by the caller.
    for (const QString &component : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (component == QLatin1String(".."))
            return {};
        if (component != QLatin1String("."))
            components.append(component);
    }
    return components;
}

// The Unix file type and permission bits the entry carries, 0 when it was not made on Unix.
mode_t unixMode(const QuaZipFileInfo64 &info)
{
    // The high byte names the system the entry was made on; only for Unix do the upper 16 bits of
    // the external attributes hold a file mode.
    if ((info.versionCreated >> 8) != kMadeOnUnix)
        return 0;
    return mode_t(info.externalAttr >> 16);
}

bool isPlain(mode_t mode, bool isFolder)
{
    // An entry without type bits, such as one not made on Unix, counts as plain.
    const mode_t type = mode & S_IFMT;
    if (type == 0)
        return true;
    // A name without a final slash may still carry the folder type, and the second pass then makes
    // a folder of it. A name with the slash must not claim to be a file.
    return isFolder ? type == S_IFDIR : (type == S_IFREG || type == S_IFDIR);
}

bool makeFolders(const QString &root, const QStringList &components, Error *error)
{
    QString path = root;
    for (const QString &component : components) {
        path += QLatin1Char('/') + component;
        const QByteArray native = QFile::encodeName(path);
        // Folders are made one level at a time, since mkdir makes no parents. One that exists
        // already is fine, but lstat does not follow links, so a link to a folder fails here
        // instead of leading the files elsewhere.
        if (::mkdir(native.constData(), 0755) == 0)
            continue;
        struct stat status {};
        if (errno != EEXIST || ::lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            return fail(error, kZipWriteFailed, QStringLiteral("cannot make the folder %1").arg(path));
    }
    return true;
}

bool writeEntry(QuaZip &zip, const QString &path, mode_t mode, Error *error)
{
    const QByteArray native = QFile::encodeName(path);
    // Only the owner's execute bit counts: 0744 becomes 0755, 0600 becomes 0644, and set-user-ID
    // bits are dropped.
    const mode_t permissions = (mode & S_IXUSR) ? 0755 : 0644;
    // Because of O_EXCL, a second entry of the same name fails the unpacking instead of
    // overwriting the first.
    const int descriptor =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (descriptor < 0)
        return fail(error, kZipWriteFailed, QStringLiteral("cannot create %1").arg(path));
    // Reads whichever entry zip currently stands on, so the caller must not move it before this
    // returns.
    QuaZipFile entry(&zip);
    bool written = entry.open(QIODevice::ReadOnly);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    while (written) {
        const qint64 read = entry.read(buffer.data(), buffer.size());
        if (read < 0) {
            written = false;
            break;
        }
        if (read == 0)
            break;
        // write may take fewer bytes than offered, so the rest is offered again; an interrupted
        // call is simply repeated.
        for (qint64 done = 0; done < read;) {
            const ssize_t n = ::write(descriptor, buffer.constData() + done, size_t(read - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                written = false;
                break;
            }
            done += n;
        }
    }
    if (entry.isOpen()) {
        entry.close();
        // The entry's checksum is compared as it closes.
        written = written && entry.getZipError() == UNZ_OK;
    }
    // The system calls stand before && so that they run even after a failure; otherwise the
    // descriptor would stay open.
    written = ::fsync(descriptor) == 0 && written;
    written = ::close(descriptor) == 0 && written;
    if (!written)
        return fail(error, kZipWriteFailed, QStringLiteral("cannot unpack %1").arg(path));
    // The permissions asked for at creation are cut by the umask; the tree is the program's, readable by all.
    ::chmod(native.constData(), permissions);
    return true;
}

} // namespace

bool unpackZipArchive(const QString &archive, const QString &folder, Error *error)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(error, kZipUnreadable, QStringLiteral("%1 is no readable zip archive").arg(archive));
    const QString root = QDir(folder).absolutePath();

    // Everything is looked at before anything is written.
    QList<QuaZipFileInfo64> entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return fail(error, kZipUnreadable, QStringLiteral("%1 has an unreadable entry").arg(archive));
        bool isFolder = false;
        if (safeComponents(info.name, &isFolder).isEmpty())
            return fail(error, kZipEntryOutside,
                        QStringLiteral("the entry \"%1\" is named outside the folder").arg(info.name));
        if (!isPlain(unixMode(info), isFolder))
            return fail(error, kZipEntryNotPlain,
                        QStringLiteral("the entry \"%1\" is a link or a special file").arg(info.name));
        entries.append(info);
    }
    // The loop ends both after the last entry and on a read error; only the error code tells them
    // apart.
    if (zip.getZipError() != UNZ_OK)
        return fail(error, kZipUnreadable, QStringLiteral("%1 is damaged").arg(archive));

    // Pairs each entry with the details kept by the first pass, which relies on both passes
    // walking the archive in the same order.
    int index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        const QuaZipFileInfo64 &info = entries.at(index);
        bool isFolder = false;
        QStringList components = safeComponents(info.name, &isFolder);
        const mode_t mode = unixMode(info);
        if (isFolder || (mode & S_IFMT) == S_IFDIR) {
            if (!makeFolders(root, components, error))
                return false;
            continue;
        }
        // There is a last component to take, because the first pass refused names without any.
        const QString fileName = components.takeLast();
        if (!makeFolders(root, components, error))
            return false;
        const QString path =
            root + QLatin1Char('/') +
            (components.isEmpty() ? fileName
                                  : components.join(QLatin1Char('/')) + QLatin1Char('/') + fileName);
        if (!writeEntry(zip, path, mode, error))
            return false;
    }
    return true;
}

} // namespace platform
