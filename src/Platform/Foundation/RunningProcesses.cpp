#include "Platform/Foundation/RunningProcesses.h"

#include "Platform/Foundation/FoundationLogging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool readProcess(const QString &pidText, RunningProcess &process)
{
    bool ok = false;
    process.processId = pidText.toLongLong(&ok);
    if (!ok)
        return false;
    const QString folder = QStringLiteral("/proc/") + pidText;
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    process.userId = info.st_uid;
    QFile comm(folder + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        process.name = QString::fromLocal8Bit(comm.readAll()).trimmed();
    process.executablePath = QFile::symLinkTarget(folder + QStringLiteral("/exe"));
    if (process.executablePath.isEmpty()) {
        // Another user's process: the link cannot be read, but the name still can.
        const QByteArray target(4096, '\0');
        const ssize_t n = ::readlink(QFile::encodeName(folder + QStringLiteral("/exe")).constData(),
                                     const_cast<char *>(target.data()), size_t(target.size() - 1));
        if (n > 0)
            process.executablePath = QString::fromLocal8Bit(target.constData(), n);
    }
    return true;
}

} // namespace

QList<RunningProcess> runningProcessesNamed(const QString &name)
{
    QList<RunningProcess> found;
    // The kernel keeps only the first 15 bytes of a program name.
    const QString shortName = name.left(15);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        RunningProcess process;
        if (!readProcess(entry, process))
            continue;
        const QString programName = QFileInfo(process.executablePath).fileName();
        if (process.name.compare(shortName, Qt::CaseInsensitive) == 0 ||
            programName.compare(name, Qt::CaseInsensitive) == 0)
            found.append(process);
    }
    return found;
}

bool processIsRunning(qint64 processId)
{
    if (processId <= 0)
        return false;
    if (::kill(pid_t(processId), 0) != 0 && errno == ESRCH)
        return false;
    // A process that ended but was not yet reaped by its parent is gone for our purposes.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close > 0 && close + 2 < text.size() && (text.at(close + 2) == 'Z' || text.at(close + 2) == 'X'))
            return false;
    }
    return true;
}

QString processEnvironmentValue(qint64 processId, const QString &name)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(processId));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray prefix = name.toLocal8Bit() + '=';
    for (const QByteArray &entry : file.readAll().split('\0')) {
        if (entry.startsWith(prefix))
            return QString::fromLocal8Bit(entry.mid(prefix.size()));
    }
    return {};
}

QList<RunningProcess> runningProcessesOfThisSession(const QString &name)
{
    QList<RunningProcess> ours;
    const uint self = ::geteuid();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    for (const RunningProcess &process : runningProcessesNamed(name)) {
        if (process.userId == self &&
            processEnvironmentValue(process.processId, QStringLiteral("XDG_RUNTIME_DIR")) == runtime)
            ours.append(process);
    }
    return ours;
}

QString programOutput(const QString &program, const QStringList &arguments, int timeoutMilliseconds)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMilliseconds) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString programFileName(const RunningProcess &process)
{
    QString path = process.executablePath;
    const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return QFileInfo(path).fileName();
}

bool terminateOwnProcess(const RunningProcess &process, const QString &executableName, int graceMilliseconds)
{
    RunningProcess current;
    if (!readProcess(QString::number(process.processId), current))
        return true;
    // Read again: the number may have passed to another program since the list was made.
    if (current.userId != ::geteuid() || programFileName(current) != executableName) {
        qCWarning(lcFoundation) << "not ending process" << process.processId << "of user" << current.userId
                                << "running" << current.executablePath << ": it is not ours";
        return false;
    }
    ::kill(pid_t(process.processId), SIGTERM);
    QElapsedTimer timer;
    timer.start();
    while (processIsRunning(process.processId) && timer.elapsed() < graceMilliseconds)
        QThread::msleep(20);
    if (processIsRunning(process.processId)) {
        ::kill(pid_t(process.processId), SIGKILL);
        while (processIsRunning(process.processId) && timer.elapsed() < graceMilliseconds + 2000)
            QThread::msleep(20);
    }
    return !processIsRunning(process.processId);
}

bool launchApplication(const QString &executable, const QStringList &arguments, qint64 *processId,
                       LaunchOutput output)
{
    QProcess launch;
    launch.setProgram(executable);
    launch.setArguments(arguments);
    if (output == LaunchOutput::Discarded) {
        launch.setStandardOutputFile(QProcess::nullDevice());
        launch.setStandardErrorFile(QProcess::nullDevice());
    }
    qint64 pid = 0;
    if (!launch.startDetached(&pid)) {
        qCWarning(lcFoundation) << "cannot start" << executable;
        return false;
    }
    if (processId)
        *processId = pid;
    return true;
}

} // namespace platform
