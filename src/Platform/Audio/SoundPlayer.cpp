/*
 * Plays a sound file from start to end on a detached thread. readSound() first loads the whole
 * file into memory as interleaved samples; play() then opens a stream on the default sink, whose
 * callback Sound::fill() copies the samples out block by block, and waits until fill() reports the
 * end or a time limit passes. The Sound lives on that thread's stack, so the stream has to be gone
 * before it. Failures are not returned to the caller.
 */
#include "Platform/Audio/SoundPlayer.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioLogging.h"
#include "Platform/Audio/AudioStream.h"
#include "Platform/Audio/SoundServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::audio {

namespace {

// Blocks of silence played after the sound, so that what the server still holds is heard to the end.
constexpr int kTailBlocks = 6;
constexpr quint32 kReadFrames = 4096;
constexpr quint32 kBlockFrames = 512;

// Shared by the playing thread and the stream's callback. The samples, channels and rate are set
// before the stream starts and only read afterwards; position and tailBlocks then belong to
// fill(), and finished carries the result back.
struct Sound {
    std::vector<float> interleaved;
    quint32 channels = 0;
    quint32 sampleRate = 0;
    size_t position = 0; // frames played
    int tailBlocks = 0;
    std::atomic<bool> finished{false};
    std::mutex lock;
    std::condition_variable ended;

    static void fill(void *context, float *samples, quint32 frames, quint64, const AudioTimeStamp &)
    {
        auto *sound = static_cast<Sound *>(context);
        const size_t total = sound->interleaved.size() / sound->channels;
        // For a sound of 1000 frames in blocks of 512, the first call copies 512 frames and the
        // second 488 followed by 24 of silence. Later calls copy none.
        const size_t count = std::min<size_t>(frames, total - sound->position);
        std::memcpy(samples, sound->interleaved.data() + sound->position * sound->channels,
                    count * sound->channels * sizeof(float));
        std::fill(samples + count * sound->channels, samples + size_t(frames) * sound->channels, 0.0f);
        sound->position += count;
        // The block that delivers the last frame counts as the first, so the end is reported on
        // the seventh such call, after six blocks of pure silence.
        if (sound->position == total && ++sound->tailBlocks > kTailBlocks && !sound->finished) {
            // Told without the lock, which the callback must not take; the player's wait is bounded.
            sound->finished = true;
            sound->ended.notify_one();
        }
    }
};

bool readSound(const QString &path, Sound &sound)
{
    Status status = kNoError;
    std::unique_ptr<AudioFile> file = AudioFile::openForReading(path, &status);
    // The channels must fit the buffer list and are divided by later. A rate below 1 would become
    // 0 when cut to an integer, and play() divides by it.
    if (!file || file->info().channels == 0 || file->info().channels > kMaxBuffers ||
        file->info().sampleRate < 1) {
        qCWarning(lcAudio) << "Cannot read the sound" << path << ":" << status;
        return false;
    }
    sound.channels = file->info().channels;
    sound.sampleRate = quint32(file->info().sampleRate);
    std::vector<std::vector<float>> planes(sound.channels, std::vector<float>(kReadFrames));
    AudioBufferList list;
    list.numberBuffers = sound.channels;
    // The planes are not resized after this, so the pointers hold for each read.
    for (quint32 c = 0; c < sound.channels; ++c)
        list.buffers[c] = {1, quint32(kReadFrames * sizeof(float)), planes[c].data()};
    for (;;) {
        const qint64 read = file->read(list, kReadFrames);
        if (read < 0) {
            qCWarning(lcAudio) << "Cannot read the sound" << path << ":" << read;
            // An error halfway discards the whole sound; what was read so far is not played.
            return false;
        }
        if (read == 0)
            break;
        for (qint64 i = 0; i < read; ++i)
            for (quint32 c = 0; c < sound.channels; ++c)
                sound.interleaved.push_back(planes[c][size_t(i)]);
    }
    // A file without samples counts as unreadable, though nothing is logged for it.
    return !sound.interleaved.empty();
}

void play(const QString &path)
{
    Sound sound;
    if (!readSound(path, sound))
        return;
    std::shared_ptr<SoundServer> server = SoundServer::shared();
    if (!server) {
        qCWarning(lcAudio) << "No sound server to play" << path;
        return;
    }
    const AudioStream::Settings settings{AudioStream::Kind::Playback,
                                         server->defaultSinkName(),
                                         sound.channels,
                                         sound.sampleRate,
                                         kBlockFrames,
                                         QStringLiteral("Sound")};
    // Created after the sound and so destroyed before it, which keeps the callback's context alive
    // as long as the stream.
    std::unique_ptr<AudioStream> stream = AudioStream::create(server, settings, Sound::fill, &sound);
    if (!stream || stream->start() != kNoError) {
        qCWarning(lcAudio) << "Cannot play" << path << "on" << settings.deviceName;
        return;
    }
    // A server that stops asking for blocks must not keep this thread forever.
    const auto length =
        std::chrono::milliseconds(1000 * sound.interleaved.size() / sound.channels / sound.sampleRate);
    {
        std::unique_lock<std::mutex> locker(sound.lock);
        // 88200 samples in 2 channels at 44100 Hz last 1000 ms, so the wait ends after 3 seconds
        // at the latest. The condition is tested before sleeping, so an end reported earlier is
        // not missed.
        sound.ended.wait_for(locker, length + std::chrono::seconds(2),
                             [&sound] { return sound.finished.load(); });
    }
    stream->stop();
}

} // namespace

void SoundPlayer::playFile(const QString &path)
{
    // The path is copied into the thread, as the caller's string may be gone before it is used.
    std::thread([path] { play(path); }).detach();
}

} // namespace platform::audio
