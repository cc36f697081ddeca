#pragma once

#include "Platform/Foundation/RunningProcesses.h"
#include "support/TestSupport.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>

#include <csignal>

// The programs a test started, told from the same programs of other tests running at the same time by
// the runtime folder the test gave them.
namespace testsupport {

inline QList<platform::RunningProcess> sessionProcesses(const QString &name, const QString &runtimeFolder)
{
    QList<platform::RunningProcess> found;
    for (const auto &process : platform::runningProcessesNamed(name))
        if (platform::processEnvironmentValue(process.processId, QStringLiteral("XDG_RUNTIME_DIR")) ==
            runtimeFolder)
            found.append(process);
    return found;
}

// The one running program of that name ends by its quit path (SIGTERM); false when there was not exactly
// one or it did not end in the time.
inline bool terminateSessionProgram(const QString &name, const QString &runtimeFolder, int timeoutMs)
{
    const auto running = sessionProcesses(name, runtimeFolder);
    if (running.size() != 1)
        return false;
    ::kill(pid_t(running.first().processId), SIGTERM);
    return spinUntil([&] { return sessionProcesses(name, runtimeFolder).isEmpty(); }, timeoutMs);
}

// The programs' environment: the test's X server, runtime folder, settings folder and home folder (a helper
// saving by itself defaults to the home folder's pictures: never the user's real ones).
inline QProcessEnvironment sessionEnvironment(const QString &display, const QString &runtimeFolder,
                                              const QString &settingsFolder, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    environment.insert(QStringLiteral("RAVIK_DEFAULTS_DIR"), settingsFolder);
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("DESKTOP_AUTOSTART_ID"));
    return environment;
}

inline void killSessionPrograms(const QString &runtimeFolder)
{
    for (const QString &name :
         {QStringLiteral("Ravik"), QStringLiteral("RavikHelper"), QStringLiteral("ClipTrimmer")})
        for (const auto &process : sessionProcesses(name, runtimeFolder))
            ::kill(pid_t(process.processId), SIGKILL);
}

} // namespace testsupport
