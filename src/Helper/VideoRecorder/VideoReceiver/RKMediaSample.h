#pragma once

#include <QImage>

#include <vector>

// What the screen reader and the audio recorders hand to the movie writer. Times are nanoseconds of the
// recording's one monotonic clock.
struct RKVideoSample {
    QImage image; // 32-bit BGRA in memory (QImage::Format_RGB32 or Format_ARGB32 on little-endian machines)
    qint64 presentationTime = 0;
};

struct RKAudioSample {
    std::vector<std::vector<float>> channels; // one vector of samples per channel
    int sampleRate = 0;
    qint64 presentationTime = 0;
    int frames() const { return channels.empty() ? 0 : int(channels.front().size()); }
};
