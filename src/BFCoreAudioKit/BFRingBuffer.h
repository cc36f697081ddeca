#pragma once

#include "Platform/Audio/AudioTypes.h"

#include <atomic>
#include <vector>

// A single-producer, single-consumer ring of non-interleaved audio addressed by sample time: one thread
// stores consecutive blocks, another fetches any range that is still held. No locks, and nothing is
// allocated after Allocate.
class BFRingBuffer {
public:
    enum FetchResult : int {
        kOK = 0,
        kPastNewest = 1,     // the range runs past the newest sample
        kAllAfterNewest = 2, // the range starts at or after the newest sample
        kBeforeOldest = -1,  // the range starts before the oldest sample
        kAllBeforeOldest = -2,
        kBothEnds = 3,     // the range covers more than what is held, on both sides
        kInconsistent = 4, // no steady reading of the bounds could be had
        kTooMuch = 5,
    };

    BFRingBuffer() = default;
    ~BFRingBuffer() = default;

    // Capacity is rounded up to a power of two.
    void Allocate(int channels, quint32 bytesPerFrame, quint32 capacityFrames);
    void Deallocate();
    quint32 capacityFrames() const { return mCapacity; }

    int Store(const platform::audio::AudioBufferList &data, quint32 frames, qint64 startTime);
    // Copies what is held of the range; the rest of the buffers is zero.
    int Fetch(platform::audio::AudioBufferList &data, quint32 frames, qint64 startTime);
    // The held range [start, end) of sample times; false when no steady reading was had.
    bool GetTimeBounds(qint64 &start, qint64 &end) const;

private:
    void copyIn(quint32 channel, const float *from, qint64 time, quint32 frames);
    void copyOut(quint32 channel, float *to, qint64 time, quint32 frames) const;

    quint32 mChannels = 0;
    quint32 mCapacity = 0;
    quint32 mMask = 0;
    std::vector<float> mData;
    // Bounds under a sequence count: odd while the writer changes them.
    std::atomic<quint64> mSequence{0};
    std::atomic<qint64> mStart{0};
    std::atomic<qint64> mEnd{0};
};
