#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A PulseAudio daemon of the test's own: its socket, runtime and home folders lie in a fresh temporary
// folder, and this process's sound-server variables point at it, so no test ever reaches the user's or
// another test's server. The daemon is killed with this object (and with the test process).
class PulseDaemon {
public:
    struct NullSink {
        QString name;
        QString description;
        int rate = 48000;
        int channels = 2;
    };

    PulseDaemon() = default;
    ~PulseDaemon();
    PulseDaemon(const PulseDaemon &) = delete;
    PulseDaemon &operator=(const PulseDaemon &) = delete;

    // Starts the daemon with these null sinks loaded; false (with the daemon's log in error()) on failure.
    bool start(const QList<NullSink> &sinks);
    void stop();
    bool isRunning() const;

    QString serverAddress() const { return QStringLiteral("unix:") + mSocket; }
    QString error() const { return mError; }
    // Runs the daemon's command tool against this daemon; its standard output, or a null string on failure.
    QString pactl(const QStringList &arguments) const;

private:
    std::unique_ptr<QTemporaryDir> mFolder;
    std::unique_ptr<QProcess> mProcess;
    QString mSocket;
    QString mError;
};

// The sound server a test suite's players talk to: one null sink, started at the suite's start and
// stopped with the object.
class SuiteSoundServer {
public:
    void start()
    {
        mDaemon = std::make_unique<PulseDaemon>();
        mDaemon->start({{QStringLiteral("ravik_test"), {}, 48000, 2}});
    }
    void stop() { mDaemon.reset(); }
    PulseDaemon *daemon() const { return mDaemon.get(); }

private:
    std::unique_ptr<PulseDaemon> mDaemon;
};

} // namespace testsupport
