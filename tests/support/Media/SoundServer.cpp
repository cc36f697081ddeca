/*
 * Starts a pulseaudio process whose home, runtime and state folders all lie in one temporary
 * folder, waits for its socket, and then points this process's PULSE_SERVER at that socket. Sound
 * clients must therefore be created after this object. The destructor stops the daemon before the
 * members go, so the folder is removed last.
 */
#include "support/Media/SoundServer.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace testmovies {

SoundServer::SoundServer()
{
    const QString folder = mFolder.path();
    const QString socket = folder + QStringLiteral("/native");
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (mFolder.isValid() && !program.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder + QStringLiteral("/pulse"));
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), folder + QStringLiteral("/state"));
        // The daemon must not inherit the address of another server from the surrounding session.
        environment.remove(QStringLiteral("PULSE_SERVER"));
        mDaemon.setProcessEnvironment(environment);
        mDaemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mDaemon.setStandardOutputFile(QProcess::nullDevice());
        mDaemon.start(
            program,
            {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--use-pid-file=no"), QStringLiteral("-n"), QStringLiteral("--log-level=error"),
             QStringLiteral("--load=module-null-sink sink_name=ravik_test"),
             QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket)});
        // The ten seconds include the wait for the process to start. In the loop,
        // waitForFinished(20) serves as the pause between two looks at the socket and ends the
        // wait early if the daemon exits.
        const QDeadlineTimer deadline(10000);
        if (mDaemon.waitForStarted(5000)) {
            while (!QFileInfo::exists(socket) && !deadline.hasExpired()) {
                if (mDaemon.waitForFinished(20))
                    break;
            }
        }
        mRunning = mDaemon.state() == QProcess::Running && QFileInfo::exists(socket);
    }
    qputenv("PULSE_SERVER", QStringLiteral("unix:%1").arg(socket).toUtf8());
}

SoundServer::~SoundServer()
{
    if (mDaemon.state() != QProcess::NotRunning) {
        mDaemon.terminate();
        // A daemon that ignores the polite request for three seconds is killed.
        if (!mDaemon.waitForFinished(3000)) {
            mDaemon.kill();
            mDaemon.waitForFinished(3000);
        }
    }
}

QString SoundServer::serverAddress() const
{
    return QStringLiteral("unix:%1/native").arg(mFolder.path());
}

} // namespace testmovies
