/*
 * Answers questions about processes and the current user from /proc and the user database. Nothing
 * is cached, so a process listed by runningProcessIds() may be gone when processExecutableName()
 * is asked about it, which then gives a null string. Failures come back as empty or fallback
 * values, not as errors.
 */
#include "Platform/Foundation/ProcessInfo.h"

#include "Platform/Foundation/FoundationLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

const QString kProcFolder = QStringLiteral("/proc");

} // namespace

QList<qint64> runningProcessIds()
{
    QList<qint64> ids;
    const QStringList entries = QDir(kProcFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isProcess = false;
        // Folders not named by a number, such as "sys", fail the conversion and are passed over.
        const qint64 pid = entry.toLongLong(&isProcess);
        if (isProcess && pid > 0)
            ids.append(pid);
    }
    return ids;
}

QString processExecutableName(qint64 pid)
{
    if (pid <= 0)
        return {};
    const QString folder = kProcFolder + QLatin1Char('/') + QString::number(pid);
    const QString executable = QFileInfo(folder + QStringLiteral("/exe")).symLinkTarget();
    if (!executable.isEmpty())
        return QFileInfo(executable).fileName();
    // Processes of other users hide their executable; their command name is still readable.
    QFile comm(folder + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    // The kernel ends the name with a line feed, which trimmed() takes off.
    const QString name = QString::fromUtf8(comm.readAll()).trimmed();
    return name.isEmpty() ? QString() : name;
}

qint64 parentProcessId()
{
    return qint64(::getppid());
}

QString userHomeDirectory()
{
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() gives -1 when it knows no limit, hence the fallback size. The strings in entry
    // point into this buffer, so it must outlive their use.
    QByteArray buffer(suggested > 0 ? int(suggested) : 16384, Qt::Uninitialized);
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found &&
        found->pw_dir)
        return QString::fromUtf8(found->pw_dir);
    // Every user the program runs as has an entry; fall back to the environment rather than answer nothing.
    qCWarning(lcFoundation) << "The current user has no entry in the user database";
    return QDir::homePath();
}

} // namespace platform
