#pragma once

// The server connection's insides, shared by the classes of this folder only.
#include "Platform/Audio/SoundServer.h"

#include <pulse/pulseaudio.h>

#include <QString>
#include <atomic>
#include <map>

namespace platform::audio {

struct SoundServer::Impl {
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    std::atomic<bool> connected{false};
    std::weak_ptr<SoundServer> owner;

    // What the server reported last, kept on the server's thread to tell what a change report changed.
    std::map<quint32, DeviceState> sinkStates;
    std::map<quint32, DeviceState> sourceStates;
    QString defaultSink;
    QString defaultSource;

    // Waits for an operation on the server's thread; the lock is held by the caller.
    bool wait(pa_operation *operation);
};

// Holds the server thread's lock for a scope.
class ServerLock {
public:
    explicit ServerLock(pa_threaded_mainloop *loop) : mLoop(loop) { pa_threaded_mainloop_lock(mLoop); }
    ~ServerLock() { pa_threaded_mainloop_unlock(mLoop); }
    ServerLock(const ServerLock &) = delete;
    ServerLock &operator=(const ServerLock &) = delete;

private:
    pa_threaded_mainloop *mLoop;
};

} // namespace platform::audio
