#pragma once

#include "Platform/Audio/AudioTypes.h"

#include <QString>
#include <memory>
#include <vector>

namespace platform::audio {

// An audio file read or written in blocks of non-interleaved 32-bit float samples, through FFmpeg.
class AudioFile {
public:
    struct Info {
        double sampleRate = 0;
        quint32 channels = 0;
        qint64 lengthFrames = 0; // as the container states it (0 when unknown)
        QString containerName;   // e.g. "wav"
        QString codecName;       // e.g. "pcm_s16le"
    };

    ~AudioFile();
    AudioFile(const AudioFile &) = delete;
    AudioFile &operator=(const AudioFile &) = delete;

    // Opens a file for reading (its best audio track, or the nth audio track of a movie); null (and a
    // status) when it has no such audio that can be decoded.
    static std::unique_ptr<AudioFile> openForReading(const QString &path, Status *status = nullptr,
                                                     int audioTrack = -1);
    // Creates a file with the rate, channels, container and (where the container takes it) codec of another.
    static std::unique_ptr<AudioFile> createForWriting(const QString &path, const Info &like,
                                                       Status *status = nullptr);

    const Info &info() const { return mInfo; }
    // The processing format: non-interleaved 32-bit float at the file's rate and channels.
    StreamFormat processingFormat() const { return canonicalFormat(mInfo.sampleRate, mInfo.channels); }

    // Reads up to frames frames into the buffers (one per channel); the frames read, 0 at the end, or a
    // negative status.
    qint64 read(AudioBufferList &data, quint32 frames);
    // Writes frames frames from the buffers; a status.
    Status write(const AudioBufferList &data, quint32 frames);
    // Finishes a written file (flushes the encoder, writes the trailer) and closes it; a status.
    Status close();

    struct Impl;

private:
    AudioFile();
    std::unique_ptr<Impl> mImpl;
    Info mInfo;
};

} // namespace platform::audio
