#pragma once

#include "Platform/Audio/AudioTypes.h"
#include "Platform/Audio/SoundServer.h"

#include <QString>
#include <atomic>
#include <memory>

namespace platform::audio {

// True on a thread while it runs a stream's callback: the code that must not block or allocate.
bool isInsideStreamCallback();

// A record or playback stream of interleaved 32-bit float samples on one named sink or source, pinned to it
// (the server never moves it elsewhere, also not when the default device changes). The callback runs on
// the server's thread for every block; it must not block, lock or allocate.
class AudioStream {
public:
    enum class Kind { Record, Playback };
    // Record: the block was captured starting at framePosition (frames since the stream started).
    // Playback: fill the block that plays from framePosition. Blocks hold at most bufferFrames() frames.
    using Callback = void (*)(void *context, float *interleaved, quint32 frames, quint64 framePosition,
                              const AudioTimeStamp &timeStamp);

    struct Settings {
        Kind kind = Kind::Record;
        QString deviceName; // sink name for playback, source name for recording
        quint32 channels = 2;
        quint32 sampleRate = 48000;
        quint32 bufferFrames = 512; // one block; playback keeps four of them queued at the server
        QString streamName;
    };

    static std::unique_ptr<AudioStream> create(std::shared_ptr<SoundServer> server, const Settings &settings,
                                               Callback callback, void *context, Status *status = nullptr);
    ~AudioStream();
    AudioStream(const AudioStream &) = delete;
    AudioStream &operator=(const AudioStream &) = delete;

    // Connects the stream and lets it run; stop() disconnects it, and returns only when no callback runs.
    Status start();
    Status stop();
    bool isRunning() const { return mRunning; }

    const Settings &settings() const { return mSettings; }
    quint32 bufferFrames() const { return mSettings.bufferFrames; }
    // The device's clock against its nominal rate, measured from the blocks so far (1.0 until measured).
    double rateScalar() const { return mRateScalar.load(std::memory_order_relaxed); }
    // The server's latency of the stream in frames while it runs.
    quint32 latencyFrames() const;

    struct Impl;

private:
    AudioStream() = default;
    static void deliver(AudioStream *stream, float *interleaved, quint32 frames);

    std::shared_ptr<SoundServer> mServer;
    Settings mSettings;
    Callback mCallback = nullptr;
    void *mContext = nullptr;
    void *mStream = nullptr; // the server's stream while connected
    std::atomic<bool> mRunning{false};
    std::atomic<double> mRateScalar{1.0};
    // Audio thread only.
    quint64 mFramePosition = 0;
    quint64 mStartTime = 0;
    quint64 mClockStart = 0;
    quint64 mClockFrames = 0;
    friend struct Impl;
};

} // namespace platform::audio
