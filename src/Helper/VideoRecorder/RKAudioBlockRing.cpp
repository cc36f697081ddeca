/*
 * Passes blocks of sound from one pushing thread to one popping thread without locks, through
 * slots allocated once in the constructor. Running counts of blocks written and released give the
 * fill level by their difference and the slot by remainder. A popped block keeps its slot until
 * the next pop.
 */
#include "Helper/VideoRecorder/RKAudioBlockRing.h"

#include <algorithm>

RKAudioBlockRing::RKAudioBlockRing(int channels, quint32 blockFrames, int slots)
    : mChannels(std::max(channels, 1)), mBlockFrames(blockFrames), mSlots(size_t(std::max(slots, 2))),
      mSamples(mSlots * size_t(blockFrames) * size_t(mChannels)), mSlotInfo(mSlots)
{
}

bool RKAudioBlockRing::push(const float *interleaved, quint32 frames, quint64 position, qint64 arrival)
{
    const size_t written = mWritten.load(std::memory_order_relaxed);
    // A held block counts as well: with 4 slots, 6 written and 2 released, 6 - 2 = 4 drops the new
    // block.
    if (frames > mBlockFrames || written - mRead.load(std::memory_order_acquire) >= mSlots) {
        mDropped.fetch_add(frames, std::memory_order_relaxed);
        return false;
    }
    const size_t slot = written % mSlots;
    std::copy_n(interleaved, size_t(frames) * size_t(mChannels),
                mSamples.begin() + std::ptrdiff_t(slot * size_t(mBlockFrames) * size_t(mChannels)));
    mSlotInfo[slot] = {frames, position, arrival};
    // Stored last, with release order, so that a reader who sees the new count also sees the
    // samples and slot info.
    mWritten.store(written + 1, std::memory_order_release);
    return true;
}

bool RKAudioBlockRing::pop(Block &block)
{
    // The block handed out last is done with now: its slot may be written again.
    if (mHolding) {
        mRead.store(mHeld + 1, std::memory_order_release);
        mHolding = false;
    }
    const size_t read = mRead.load(std::memory_order_relaxed);
    if (read == mWritten.load(std::memory_order_acquire))
        return false;
    const size_t slot = read % mSlots;
    const Slot &info = mSlotInfo[slot];
    block = {mSamples.data() + slot * size_t(mBlockFrames) * size_t(mChannels), info.frames, info.position,
             info.arrival};
    mHeld = read;
    mHolding = true;
    return true;
}
