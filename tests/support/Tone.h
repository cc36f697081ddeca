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

} // namespace testsupport
