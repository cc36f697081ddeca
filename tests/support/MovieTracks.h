#pragma once

#include "Platform/Audio/AudioFile.h"
#include "support/Tone.h"

#include <QString>

#include <vector>

namespace testsupport {

// The samples of the first channel of one audio track of a movie; the track's sample rate into *rate.
inline std::vector<float> trackSamples(const QString &path, int track, double *rate)
{
    std::vector<float> samples;
    auto file = platform::audio::AudioFile::openForReading(path, nullptr, track);
    if (!file)
        return samples;
    std::vector<float> block(4096);
    for (;;) {
        platform::audio::AudioBufferList data;
        data.numberBuffers = 1;
        data.buffers[0] = {1, 4096 * sizeof(float), block.data()};
        const qint64 read = file->read(data, 4096);
        if (read <= 0)
            break;
        samples.insert(samples.end(), block.begin(), block.begin() + read);
    }
    *rate = file->info().sampleRate;
    return samples;
}

// The main frequency of one audio track of a movie, and its length in seconds into *seconds.
inline double trackFrequency(const QString &path, int track, double *seconds)
{
    double rate = 0;
    const std::vector<float> samples = trackSamples(path, track, &rate);
    if (samples.empty())
        return 0;
    *seconds = double(samples.size()) / rate;
    return frequencyOf(samples, rate);
}

} // namespace testsupport
