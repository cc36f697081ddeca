/*
 * Runs a pulseaudio process out of a temporary folder and talks to it with pactl. start() writes a
 * startup script, points this process's environment at the folder, launches the daemon and polls
 * it through pactl() until it answers. mSocket ties the two sides together: the script has the
 * daemon listen there, and serverAddress() gives clients the same path. The environment variables
 * keep their new values after stop().
 */
#include "support/PulseDaemon.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace testsupport {

PulseDaemon::~PulseDaemon()
{
    stop();
}

bool PulseDaemon::start(const QList<NullSink> &sinks)
{
    // A second start() replaces the running daemon and its folder, so sinks never add up across
    // calls.
    stop();
    mFolder = std::make_unique<QTemporaryDir>();
    if (!mFolder->isValid()) {
        mError = QStringLiteral("no temporary folder");
        return false;
    }
    const QDir folder(mFolder->path());
    mSocket = folder.filePath(QStringLiteral("native"));
    folder.mkpath(QStringLiteral("runtime"));
    folder.mkpath(QStringLiteral("state"));
    QFile script(folder.filePath(QStringLiteral("test.pa")));
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n")
                     .arg(mSocket)
                     .toUtf8());
    // A sink named ravik_test with no description, at 48000 and 2, gives "sink_name=ravik_test
    // rate=48000 channels=2" and shows its name as the description.
    for (const NullSink &sink : sinks)
        script.write(
            QStringLiteral("load-module module-null-sink sink_name=%1 rate=%2 channels=%3 format=float32le "
                           "sink_properties=\"device.description='%4'\"\n")
                .arg(sink.name)
                .arg(sink.rate)
                .arg(sink.channels)
                .arg(sink.description.isEmpty() ? sink.name : sink.description)
                .toUtf8());
    // Closing flushes the script to disk before the daemon reads it.
    script.close();

    // Set before the launch, because the daemon inherits this process's environment.
    qputenv("HOME", folder.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", folder.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toUtf8());
    qputenv("PULSE_RUNTIME_PATH", folder.filePath(QStringLiteral("runtime")).toUtf8());
    qputenv("PULSE_STATE_PATH", folder.filePath(QStringLiteral("state")).toUtf8());
    qputenv("PULSE_SERVER", serverAddress().toUtf8());

    mProcess = std::make_unique<QProcess>();
    // Merged, so that readAll() below also returns the log, which goes to stderr.
    mProcess->setProcessChannelMode(QProcess::MergedChannels);
    // The daemon dies with the test, also when the test itself crashes.
    mProcess->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // With -n the default startup script is skipped and only the one given by -F is run; an idle
    // time of -1 keeps the daemon up without clients.
    mProcess->start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                     QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                     QStringLiteral("--log-target=stderr"), QStringLiteral("-F"), script.fileName()});
    if (!mProcess->waitForStarted(5000)) {
        mError = QStringLiteral("pulseaudio did not start");
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        if (mProcess->state() != QProcess::Running) {
            mError = QString::fromUtf8(mProcess->readAll());
            return false;
        }
        // The socket file alone does not prove that the daemon answers, so a pactl call must
        // succeed too. The 10 seconds are checked between tries only: a call begun at 9.9 may add
        // its own 5.
        if (QFile::exists(mSocket) && !pactl({QStringLiteral("info")}).isNull())
            return true;
        QThread::msleep(20);
    }
    mError = QStringLiteral("pulseaudio did not answer: ") + QString::fromUtf8(mProcess->readAll());
    return false;
}

void PulseDaemon::stop()
{
    if (mProcess && mProcess->state() != QProcess::NotRunning) {
        mProcess->terminate();
        if (!mProcess->waitForFinished(3000)) {
            mProcess->kill();
            mProcess->waitForFinished(3000);
        }
    }
    // The process goes before the folder, which holds its socket and state.
    mProcess.reset();
    mFolder.reset();
}

bool PulseDaemon::isRunning() const
{
    return mProcess && mProcess->state() == QProcess::Running;
}

QString PulseDaemon::pactl(const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("pactl"), arguments);
    if (!tool.waitForFinished(5000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    const QString output = QString::fromUtf8(tool.readAllStandardOutput());
    // Success without output becomes an empty but non-null string, since null means failure to
    // callers.
    return output.isNull() ? QStringLiteral("") : output;
}

} // namespace testsupport
