// Counts the memory allocations made inside the stream callbacks while play-through runs: they must
// allocate nothing (a stall there is a gap in what the user hears). The sound server library's own
// receiving of blocks on the same thread is not ours to count.
#include "BFCoreAudioKit/BFAudioUnitFactory.h"
#include "BFCoreAudioKit/BFPlaythroughHost.h"

#include "KitFixture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

// Under the address sanitizer the allocator is the sanitizer's: nothing can be counted by replacing it.
#if defined(__SANITIZE_ADDRESS__)
#define RAVIK_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAVIK_SANITIZED_ALLOCATOR 1
#endif
#endif

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gCallbackAllocations{0};
} // namespace

#ifndef RAVIK_SANITIZED_ALLOCATOR
extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_calloc(size_t count, size_t size);
extern "C" void *__libc_realloc(void *pointer, size_t size);
extern "C" void *__libc_memalign(size_t alignment, size_t size);

namespace {
void count()
{
    if (gCounting.load(std::memory_order_relaxed) && platform::audio::isInsideStreamCallback())
        gCallbackAllocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" void *malloc(size_t size)
{
    count();
    return __libc_malloc(size);
}
extern "C" void *calloc(size_t number, size_t size)
{
    count();
    return __libc_calloc(number, size);
}
extern "C" void *realloc(void *pointer, size_t size)
{
    count();
    return __libc_realloc(pointer, size);
}
extern "C" void *memalign(size_t alignment, size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void **result, size_t alignment, size_t size)
{
    count();
    *result = __libc_memalign(alignment, size);
    return *result ? 0 : 12;
}
extern "C" void *aligned_alloc(size_t alignment, size_t size)
{
    count();
    return __libc_memalign(alignment, size);
}
#endif

namespace {

class AudioThreadAllocation : public KitFixture {};

// What the chain has rendered, counted on the output's thread without allocating.
struct Rendered {
    std::atomic<quint64> frames{0};
    std::atomic<bool> heard{false};

    static void count(platform::audio::AudioBufferList *data, void *context)
    {
        auto *self = static_cast<Rendered *>(context);
        if (!data || data->numberBuffers == 0)
            return;
        const platform::audio::AudioBuffer &buffer = data->buffers[0];
        const quint32 samples = buffer.dataByteSize / sizeof(float);
        const auto *values = static_cast<const float *>(buffer.data);
        for (quint32 i = 0; values && i < samples && !self->heard.load(std::memory_order_relaxed); ++i)
            if (std::fabs(values[i]) > 0.05f)
                self->heard.store(true, std::memory_order_relaxed);
        self->frames.fetch_add(samples / std::max<quint32>(1, buffer.numberChannels),
                               std::memory_order_relaxed);
    }
};

TEST_F(AudioThreadAllocation, PlaythroughCallbacksAllocateNothing)
{
#ifdef RAVIK_SANITIZED_ALLOCATOR
    GTEST_SKIP() << "the address sanitizer owns the allocator";
#endif
    TonePlayer player(mServer, QStringLiteral("RavikDevice"));
    // The tone already flows into the loopback when play-through starts.
    ASSERT_TRUE(testsupport::spinUntil([&] { return player.framesPlayed() >= 4800; }));
    std::unique_ptr<BFAudioUnit> varispeed(getVarispeedUnit());
    std::unique_ptr<BFAudioUnit> output(getDefaultSystemUnit());
    BFPlaythroughHost host(idOf(QStringLiteral("RavikDevice")), idOf(QStringLiteral("Speakers")),
                           {varispeed.get(), output.get()}, false);
    Rendered rendered;
    host.registerForProcessedData(&Rendered::count, &rendered);
    // From the start: the first blocks take the paths that set the offset and fill the chain; then the
    // tone comes through, and a few seconds of it play on.
    ASSERT_EQ(host.startPlaythrough(), platform::audio::kNoError);
    gCounting = true;
    const double rate = host.outputFormat().sampleRate > 0 ? host.outputFormat().sampleRate : 44100;
    const bool played = testsupport::spinUntil(
        [&] { return rendered.heard.load() && rendered.frames.load() >= quint64(3 * rate); }, 30000);
    gCounting = false;
    ASSERT_TRUE(played) << rendered.frames.load()
                        << " frames rendered, tone heard: " << rendered.heard.load();
    EXPECT_EQ(gCallbackAllocations.load(), 0);
}

} // namespace
