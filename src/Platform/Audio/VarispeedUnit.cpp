/*
 * Resamples input pulled from upstream into the requested number of output frames by walking a
 * fractional read position through a per-channel window. process() tops the window up with
 * pullInput(), interpolates each channel from the same start position, then drops the samples it
 * has passed and moves the position back by the same amount. The window, its fill level and the
 * position carry over between calls, so consecutive slices join without a seam. prepare() throws
 * that state away and must run whenever the channel count may have changed.
 */
#include "Platform/Audio/VarispeedUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::audio {

VarispeedUnit::VarispeedUnit(const ComponentDescription &description) : AudioUnit(description)
{
    mParameterCount = 1;
    setDefaultParameter(kPlaybackRate, 1.0f);
    prepare();
}

Status VarispeedUnit::initialize()
{
    prepare();
    return AudioUnit::initialize();
}

Status VarispeedUnit::reset(quint32, quint32)
{
    prepare();
    return kNoError;
}

void VarispeedUnit::formatChanged()
{
    prepare();
}

void VarispeedUnit::prepare()
{
    mChannels = std::min(mInputFormat.channelsPerFrame, kMaxBuffers);
    // Room for the fastest ratio over one full slice, plus the interpolation's neighbours.
    mCapacity = quint32(kMaxFramesPerSlice * kMaximumRate * 4) + 8;
    mWindow.assign(size_t(mCapacity) * mChannels, 0.0f);
    // The index - 1 read in process() relies on the position never falling below 1, which is why
    // both start at 1.
    mAvailable = 1; // one sample of silence before the first input, for the left neighbour
    mPosition = 1.0;
    mInputSampleTime = 0;
}

Status VarispeedUnit::process(quint32 *flags, const AudioTimeStamp &timeStamp, quint32 frames,
                              AudioBufferList &data)
{
    // Audio is planar, one buffer per channel, and channels are not mixed, so the counts on both
    // sides must agree.
    if (mChannels == 0 || mOutputFormat.channelsPerFrame != mChannels || data.numberBuffers < mChannels)
        return kErrorFormatNotSupported;
    const double rate =
        std::clamp(double(parameterValue(kPlaybackRate)), double(kMinimumRate), double(kMaximumRate));
    const double step = mInputFormat.sampleRate / mOutputFormat.sampleRate * rate;
    // Written as a negation so that a NaN step is refused too; the upper bound is the ratio
    // mCapacity was sized for.
    if (!(step > 0) || step > 4 * kMaximumRate)
        return kErrorFormatNotSupported;
    // Input needed: up to the right neighbours of the last output frame.
    const quint32 needed = quint32(std::floor(mPosition + double(frames - 1) * step)) + 3;
    if (needed > mCapacity)
        return kErrorTooManyFrames;
    // A failed pull leaves the frames already gathered in place and the position unmoved.
    while (mAvailable < needed) {
        const quint32 count = std::min(needed - mAvailable, kMaxFramesPerSlice);
        AudioBufferList input;
        input.numberBuffers = mChannels;
        for (quint32 c = 0; c < mChannels; ++c)
            input.buffers[c] = {1, quint32(count * sizeof(float)),
                                mWindow.data() + size_t(c) * mCapacity + mAvailable};
        AudioTimeStamp inputTime = timeStamp;
        inputTime.sampleTime = mInputSampleTime;
        const Status status = pullInput(flags, inputTime, count, input);
        if (status != kNoError)
            return status;
        mInputSampleTime += count;
        mAvailable += count;
    }
    for (quint32 c = 0; c < mChannels; ++c) {
        const float *in = mWindow.data() + size_t(c) * mCapacity;
        auto *out = static_cast<float *>(data.buffers[c].data);
        // Each channel restarts from the shared position, which moves only after the last channel
        // is done.
        double position = mPosition;
        for (quint32 i = 0; i < frames; ++i, position += step) {
            const quint32 index = quint32(position);
            const float t = float(position - index);
            const float y0 = in[index - 1], y1 = in[index], y2 = in[index + 1], y3 = in[index + 2];
            if (t == 0.0f) {
                out[i] = y1;
                continue;
            }
            const float c1 = 0.5f * (y2 - y0);
            const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
            const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
            out[i] = ((c3 * t + c2) * t + c1) * t + y1;
        }
        data.buffers[c].dataByteSize = quint32(frames * sizeof(float));
    }
    // With step 1 and 512 frames, the first call needs 515 samples and pulls 514; the position
    // reaches 513, 512 samples are dropped, and 3 samples with position 1 remain, so the next call
    // pulls 512.
    mPosition += double(frames) * step;
    // Keep the left neighbour of the next read position and everything after it.
    const quint32 drop = std::min(quint32(mPosition) - 1, mAvailable);
    if (drop > 0) {
        for (quint32 c = 0; c < mChannels; ++c) {
            float *in = mWindow.data() + size_t(c) * mCapacity;
            std::memmove(in, in + drop, size_t(mAvailable - drop) * sizeof(float));
        }
        mAvailable -= drop;
        mPosition -= drop;
    }
    return kNoError;
}

} // namespace platform::audio
