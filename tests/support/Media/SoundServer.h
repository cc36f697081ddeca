#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testmovies {

// A PulseAudio daemon of the test's own, with one null sink, in a fresh runtime folder; the process's
// sound clients (Qt Multimedia's players) talk to it and never to a desktop session. When the daemon
// cannot start, clients are pointed at a socket that does not exist, so they fail rather than reach out.
class SoundServer {
public:
    SoundServer();
    ~SoundServer();

    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    bool isRunning() const { return mRunning; }
    QString serverAddress() const;

private:
    QTemporaryDir mFolder;
    QProcess mDaemon;
    bool mRunning = false;
};

} // namespace testmovies
