#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// Processes of the system as the process table shows them, and the launching and ending of our own
// programs.
struct RunningProcess {
    qint64 processId = 0;
    uint userId = 0;
    // Where the running program was started from; ends in " (deleted)" when the file was replaced since.
    QString executablePath;
    QString name;
};

// Every process whose program name matches, case-insensitively.
QList<RunningProcess> runningProcessesNamed(const QString &name);
bool processIsRunning(qint64 processId);
// The processes of that name that this user runs in this session (the same runtime folder): the only ones
// our named connections can reach.
QList<RunningProcess> runningProcessesOfThisSession(const QString &name);
// A variable of the environment the process was started with; empty when it has none or it cannot be read
// (another user's process).
QString processEnvironmentValue(qint64 processId, const QString &name);

// The file name of the program the process runs (also when that file was replaced since it started).
QString programFileName(const RunningProcess &process);

// Ends the process only when it is ours: run by this user, from a program of that file name. Asks it to
// end (SIGTERM) and, when it is still there after the grace time, kills it. True when it is gone.
bool terminateOwnProcess(const RunningProcess &process, const QString &executableName, int graceMilliseconds);

// Runs the program to its end and answers what it printed, trimmed; a null string when it could not be
// started, failed or took longer than the time given (it is killed then).
QString programOutput(const QString &program, const QStringList &arguments, int timeoutMilliseconds);

// Where a started program's output goes: to this program's terminal, or nowhere (whatever reads this
// program's output ends with it).
enum class LaunchOutput { Shared, Discarded };
// Starts the program detached from this process; false when it could not be started.
bool launchApplication(const QString &executable, const QStringList &arguments = {},
                       qint64 *processId = nullptr, LaunchOutput output = LaunchOutput::Shared);

} // namespace platform
