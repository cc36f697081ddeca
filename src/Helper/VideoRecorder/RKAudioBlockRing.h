#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <vector>

// The blocks of one sound stream on their way from the sound server's thread to the recorder's: all
// memory is taken when it is made, so that the server's thread, which must never wait, only copies.
// One thread pushes, one other thread pops.
class RKAudioBlockRing {
public:
    struct Block {
        const float *interleaved = nullptr; // frames × channels samples, valid until the next pop
        quint32 frames = 0;
        quint64 position = 0; // the stream's frame count at the block's first frame
        qint64 arrival = 0;   // when it came, on the monotonic clock
    };

    // Room for slots blocks of at most blockFrames frames each.
    RKAudioBlockRing(int channels, quint32 blockFrames, int slots);

    // False when the ring is full (the block is dropped and counted) or the block is too long.
    bool push(const float *interleaved, quint32 frames, quint64 position, qint64 arrival);
    // The oldest block, if any; it stays readable until the next pop.
    bool pop(Block &block);
    qint64 droppedFrames() const { return mDropped.load(std::memory_order_relaxed); }

private:
    struct Slot {
        quint32 frames = 0;
        quint64 position = 0;
        qint64 arrival = 0;
    };
    const int mChannels;
    const quint32 mBlockFrames;
    const size_t mSlots;
    std::vector<float> mSamples;
    std::vector<Slot> mSlotInfo;
    std::atomic<size_t> mWritten{0}; // blocks pushed so far
    std::atomic<size_t> mRead{0};    // blocks popped and released so far
    size_t mHeld = 0;                // a block popped but not released: it is released at the next pop
    bool mHolding = false;
    std::atomic<qint64> mDropped{0};
};
