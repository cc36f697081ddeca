#pragma once

#include <cmath>
#include <vector>

namespace testsupport {

// A sine tone and the measures tests take of recorded sound.
struct Tone {
    double frequency = 1000.0;
    double amplitude = 0.5;
    double sampleRate = 48000.0;
    double phase = 0; // radians, advanced by next()

    float next()
    {
        const float sample = float(amplitude * std::sin(phase));
        phase += 2.0 * M_PI * frequency / sampleRate;
        if (phase > 2.0 * M_PI)
            phase -= 2.0 * M_PI;
        return sample;
    }
};

inline double rms(const std::vector<float> &samples)
{
    if (samples.empty())
        return 0;
    double sum = 0;
    for (float sample : samples)
        sum += double(sample) * sample;
    return std::sqrt(sum / double(samples.size()));
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Frequency from the rising zero crossings, interpolated between samples.
inline double frequencyOf(const std::vector<float> &samples, double sampleRate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            const double at = double(i - 1) + samples[i - 1] / double(samples[i - 1] - samples[i]);
            if (first < 0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    if (crossings == 0)
        return 0;
    return crossings * sampleRate / (last - first);
}

// The longest stretch without a gap (a run of this many exact zeros), where a busy machine made the sound
// server play silence for a moment.
inline std::vector<float> longestUnbroken(const std::vector<float> &samples, size_t gap = 8)
{
    size_t bestStart = 0, bestLength = 0, start = 0, zeros = 0;
    for (size_t i = 0; i <= samples.size(); ++i) {
        const bool end = i == samples.size();
        zeros = !end && samples[i] == 0.0f ? zeros + 1 : 0;
        if (end || zeros == gap) {
            const size_t stop = end ? i : i + 1 - gap;
            if (stop > start && stop - start > bestLength) {
                bestStart = start;
                bestLength = stop - start;
            }
            start = i + 1;
        } else if (zeros > gap) {
            start = i + 1;
        }
    }
    return std::vector<float>(samples.begin() + bestStart, samples.begin() + bestStart + bestLength);
}

} // namespace testsupport
