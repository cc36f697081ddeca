#pragma once

#include "Platform/Audio/AudioUnit.h"

#include <vector>

namespace platform::audio {

// Converts from its input format's sample rate to its output format's, sped up or slowed down by the
// playback rate (parameter 0; 1.0 = unchanged). Four-point Hermite interpolation: exact at a ratio of 1
// with no fractional offset, and it pulls exactly the input frames the requested output needs.
class VarispeedUnit : public AudioUnit {
public:
    static constexpr quint32 kPlaybackRate = 0;
    static constexpr float kMinimumRate = 0.25f;
    static constexpr float kMaximumRate = 4.0f;

    explicit VarispeedUnit(const ComponentDescription &description);

    Status initialize() override;
    Status reset(quint32 scope, quint32 element) override;

protected:
    Status process(quint32 *flags, const AudioTimeStamp &timeStamp, quint32 frames,
                   AudioBufferList &data) override;
    void formatChanged() override;

private:
    void prepare();

    quint32 mChannels = 0;
    quint32 mCapacity = 0;
    std::vector<float> mWindow; // per channel: mCapacity samples of input, oldest first
    quint32 mAvailable = 0;     // samples held per channel
    double mPosition = 1.0;     // read position within the window
    double mInputSampleTime = 0;
};

} // namespace platform::audio
