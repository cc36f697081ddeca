#pragma once

#include "Platform/Audio/AudioStream.h"
#include "Platform/Audio/SoundServer.h"

#include <QString>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace testsupport {

// Plays short clicks into a sink of the test's sound server, each at an instant of the monotonic clock.
class ClickPlayer {
public:
    static constexpr int kRate = 48000;
    static constexpr int kClickFrames = kRate / 100; // 10 ms

    ClickPlayer(std::shared_ptr<platform::audio::SoundServer> server, const QString &sink)
    {
        mStream = platform::audio::AudioStream::create(
            std::move(server), {platform::audio::AudioStream::Kind::Playback, sink, 2, kRate, 1200, {}}, play,
            this);
        EXPECT_TRUE(mStream && mStream->start() == platform::audio::kNoError);
    }
    // A click played at that instant of the monotonic clock (more than the stream's latency ahead).
    bool clickAt(qint64 hostTime)
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            const qint64 written = mWritten;
            const qint64 latency = mStream->latencyFrames();
            const qint64 now = qint64(platform::audio::hostTimeNow());
            if (mWritten != written)
                continue; // a block went out meanwhile
            std::lock_guard<std::mutex> guard(mMutex);
            mClicks.push_back(written - latency + (hostTime - now) * kRate / 1000000000LL);
            return mClicks.back() >= written;
        }
        return false;
    }

private:
    static void play(void *context, float *samples, quint32 frames, quint64 position,
                     const platform::audio::AudioTimeStamp &)
    {
        auto *self = static_cast<ClickPlayer *>(context);
        std::lock_guard<std::mutex> guard(self->mMutex);
        for (quint32 i = 0; i < frames; ++i) {
            const qint64 at = qint64(position) + i;
            float value = 0;
            for (const qint64 click : self->mClicks)
                if (at >= click && at < click + kClickFrames)
                    value = (at - click) % 48 < 24 ? 0.8f : -0.8f; // a 1 kHz square
            samples[2 * i] = samples[2 * i + 1] = value;
        }
        self->mWritten = qint64(position) + frames;
    }

    std::unique_ptr<platform::audio::AudioStream> mStream;
    std::atomic<qint64> mWritten{0};
    std::mutex mMutex;
    std::vector<qint64> mClicks;
};

} // namespace testsupport
