/*
 * Keeps a sliding window of audio samples, each placed at its sample time modulo the capacity, for
 * one writing and one reading thread. After Allocate, Store publishes narrowed bounds, writes the
 * samples and then publishes the grown bounds, with mSequence odd during both updates. Fetch takes
 * the bounds from GetTimeBounds, copies the held part of its range and reads them again to see
 * whether the window moved on meanwhile.
 */
#include "BFCoreAudioKit/BFRingBuffer.h"

#include <algorithm>
#include <cstring>

using namespace platform::audio;

void BFRingBuffer::Allocate(int channels, quint32 bytesPerFrame, quint32 capacityFrames)
{
    (void)bytesPerFrame; // samples are 32-bit floats, one channel per buffer
    // A power of two lets mMask stand in for a modulo: 1000 frames become 1024 with mask 1023, and
    // 0 becomes 1. The storage is replaced without synchronisation, so neither Store nor Fetch may
    // be running.
    quint32 capacity = 1;
    while (capacity < capacityFrames)
        capacity <<= 1;
    mChannels = quint32(std::max(channels, 0));
    mCapacity = capacity;
    mMask = capacity - 1;
    mData.assign(size_t(mChannels) * capacity, 0.0f);
    mSequence.store(0);
    mStart.store(0);
    mEnd.store(0);
}

void BFRingBuffer::Deallocate()
{
    // With the capacity at zero, a later Store of one or more frames answers kTooMuch, and with no
    // channels Fetch copies nothing.
    mData.clear();
    mData.shrink_to_fit();
    mChannels = 0;
    mCapacity = 0;
    mMask = 0;
}

void BFRingBuffer::copyIn(quint32 channel, const float *from, qint64 time, quint32 frames)
{
    float *ring = mData.data() + size_t(channel) * mCapacity;
    // A block may wrap round the end of the storage: with capacity 8, 4 frames at time 14 start at
    // offset 6, so 2 go there and 2 to the front.
    const quint32 offset = quint32(time) & mMask;
    const quint32 first = std::min(frames, mCapacity - offset);
    std::memcpy(ring + offset, from, first * sizeof(float));
    std::memcpy(ring, from + first, (frames - first) * sizeof(float));
}

void BFRingBuffer::copyOut(quint32 channel, float *to, qint64 time, quint32 frames) const
{
    const float *ring = mData.data() + size_t(channel) * mCapacity;
    const quint32 offset = quint32(time) & mMask;
    const quint32 first = std::min(frames, mCapacity - offset);
    std::memcpy(to, ring + offset, first * sizeof(float));
    std::memcpy(to + first, ring, (frames - first) * sizeof(float));
}

int BFRingBuffer::Store(const AudioBufferList &data, quint32 frames, qint64 startTime)
{
    if (frames == 0)
        return kOK;
    if (frames > mCapacity || mCapacity == 0)
        return kTooMuch;
    qint64 start = mStart.load(std::memory_order_relaxed);
    qint64 end = mEnd.load(std::memory_order_relaxed);
    const qint64 newEnd = startTime + frames;
    // A block that starts before the held range, or more than a capacity past its end, restarts
    // the window at its own time.
    const bool contiguous = start != end && startTime >= start && startTime <= end + qint64(mCapacity);
    // First shrink what counts as held by what this block overwrites, then write, then grow the end.
    mSequence.fetch_add(1, std::memory_order_acq_rel);
    if (!contiguous) {
        start = end = startTime;
    } else if (startTime < end) {
        end = startTime; // a rewrite drops what followed it
    }
    // With capacity 8 and [0, 8) held, 4 frames at time 8 raise start to 4: readers see [4, 8)
    // during the write and [4, 12) after it. The min below keeps the range from inverting when a
    // gap pushes start past the old end.
    start = std::max(start, newEnd - qint64(mCapacity));
    mStart.store(std::min(start, end), std::memory_order_release);
    mEnd.store(end, std::memory_order_release);
    mSequence.fetch_add(1, std::memory_order_acq_rel);
    for (quint32 c = 0; c < mChannels; ++c) {
        float *ring = mData.data() + size_t(c) * mCapacity;
        for (qint64 t = end; t < startTime; ++t) // a gap reads as silence
            ring[quint32(t) & mMask] = 0.0f;
        if (c < data.numberBuffers && data.buffers[c].data)
            copyIn(c, static_cast<const float *>(data.buffers[c].data), startTime, frames);
    }
    mSequence.fetch_add(1, std::memory_order_acq_rel);
    mStart.store(start, std::memory_order_release);
    mEnd.store(newEnd, std::memory_order_release);
    mSequence.fetch_add(1, std::memory_order_acq_rel);
    return kOK;
}

bool BFRingBuffer::GetTimeBounds(qint64 &start, qint64 &end) const
{
    // An odd or changed count means the pair may mix old and new values, so it is read again;
    // eight tries bound the time spent here.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const quint64 before = mSequence.load(std::memory_order_acquire);
        if (before & 1)
            continue;
        start = mStart.load(std::memory_order_acquire);
        end = mEnd.load(std::memory_order_acquire);
        if (mSequence.load(std::memory_order_acquire) == before)
            return true;
    }
    return false;
}

int BFRingBuffer::Fetch(AudioBufferList &data, quint32 frames, qint64 startTime)
{
    for (quint32 c = 0; c < data.numberBuffers; ++c)
        if (data.buffers[c].data)
            std::memset(data.buffers[c].data, 0, size_t(frames) * sizeof(float));
    if (frames == 0)
        return kOK;
    qint64 start = 0, end = 0;
    if (!GetTimeBounds(start, end))
        return kInconsistent;
    const qint64 wantEnd = startTime + frames;
    int result = kOK;
    if (startTime < start && wantEnd > end)
        result = kBothEnds;
    else if (startTime < start)
        result = wantEnd <= start ? kAllBeforeOldest : kBeforeOldest;
    else if (wantEnd > end)
        result = startTime >= end ? kAllAfterNewest : kPastNewest;
    // With [100, 200) held, 50 frames from 180 give kPastNewest: 20 are copied and the last 30
    // stay zero.
    const qint64 from = std::max(startTime, start);
    const qint64 to = std::min(wantEnd, end);
    if (to > from)
        for (quint32 c = 0; c < mChannels && c < data.numberBuffers; ++c)
            copyOut(c, static_cast<float *>(data.buffers[c].data) + (from - startTime), from,
                    quint32(to - from));
    // The writer may have moved past what was just copied: then the copy cannot be trusted.
    qint64 startAfter = 0, endAfter = 0;
    if (to > from && (!GetTimeBounds(startAfter, endAfter) || startAfter > from))
        return kInconsistent;
    return result;
}
