#pragma once

#include "BFCoreAudioKit/AudioDeviceList.h"
#include "BFCoreAudioKit/BFCoreAudioKit.h"

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/AudioStream.h"
#include "Platform/Audio/SoundServer.h"

#include "support/PulseDaemon.h"
#include "support/TestSupport.h"
#include "support/Tone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

// A sound server of the test's own with the loopback and two real-looking outputs (at another rate than
// the loopback, so play-through converts).
class KitFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            mDaemon.start({{QStringLiteral("RavikDevice"), QStringLiteral("RavikDevice"), 48000, 2},
                           {QStringLiteral("Speakers"), QStringLiteral("Built-in Output"), 44100, 2},
                           {QStringLiteral("Headphones"), QStringLiteral("USB Headphones"), 48000, 2}}))
            << mDaemon.error().toStdString();
        mServer = platform::audio::SoundServer::shared();
        ASSERT_TRUE(mServer);
    }

    AudioDeviceID idOf(const QString &sinkName) const
    {
        const std::optional<platform::audio::ServerDevice> sink = mServer->sinkNamed(sinkName);
        return sink ? platform::audio::deviceIdForSink(sink->index) : 0;
    }

    // Returns once every listener has had the server's events for the changes made before: the server
    // reports in order, so a change to an output nobody watches, seen here, comes after all of them. The
    // output's volume is changed and put back, each seen, so it is as it was and no report of it is left.
    bool passEarlierServerEvents()
    {
        const std::optional<platform::audio::ServerDevice> bystander =
            mServer->sinkNamed(QStringLiteral("Headphones"));
        if (!bystander || bystander->volumes.isEmpty())
            return false;
        int seen = 0;
        const int token = mServer->addListener([&seen, index = bystander->index](const auto &event) {
            if (event.kind == platform::audio::ServerEvent::Kind::SinkVolumeChanged && event.index == index)
                ++seen;
        });
        const QVector<double> before = bystander->volumes;
        const double next = before.front() > 0.5 ? 0.25 : 0.75;
        const bool passed = mServer->setSinkVolumes(bystander->index, QVector<double>(before.size(), next)) &&
                            testsupport::spinUntil([&seen] { return seen >= 1; }) &&
                            mServer->setSinkVolumes(bystander->index, before) &&
                            testsupport::spinUntil([&seen] { return seen >= 2; });
        mServer->removeListener(token);
        return passed;
    }

    testsupport::PulseDaemon mDaemon;
    std::shared_ptr<platform::audio::SoundServer> mServer;
};

// Plays a tone into a sink for as long as it lives.
class TonePlayer {
public:
    TonePlayer(std::shared_ptr<platform::audio::SoundServer> server, const QString &sink,
               double amplitude = 0.5, double frequency = 0)
    {
        mTone.amplitude = amplitude;
        if (frequency > 0)
            mTone.frequency = frequency;
        mStream = platform::audio::AudioStream::create(
            std::move(server), {platform::audio::AudioStream::Kind::Playback, sink, 2, 48000, 2048, {}}, play,
            this);
        EXPECT_TRUE(mStream && mStream->start() == platform::audio::kNoError);
    }

    // Frames handed to the server so far.
    quint64 framesPlayed() const { return mFramesPlayed.load(); }

private:
    static void play(void *context, float *samples, quint32 frames, quint64,
                     const platform::audio::AudioTimeStamp &)
    {
        auto *self = static_cast<TonePlayer *>(context);
        for (quint32 i = 0; i < frames; ++i)
            samples[2 * i] = samples[2 * i + 1] = self->mTone.next();
        self->mFramesPlayed.fetch_add(frames);
    }
    testsupport::Tone mTone;
    std::atomic<quint64> mFramesPlayed{0};
    std::unique_ptr<platform::audio::AudioStream> mStream;
};

// Records the first channel of a sink's monitor.
class MonitorRecorder {
public:
    MonitorRecorder(std::shared_ptr<platform::audio::SoundServer> server, const QString &sink, quint32 rate)
        : mRate(rate)
    {
        mStream = platform::audio::AudioStream::create(
            std::move(server),
            {platform::audio::AudioStream::Kind::Record, sink + QStringLiteral(".monitor"), 2, rate, 480, {}},
            record, this);
        EXPECT_TRUE(mStream && mStream->start() == platform::audio::kNoError);
    }

    // Forgets what was recorded so far.
    void clear()
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mSamples.clear();
    }
    // Waits for this many seconds of sound from now on and answers it.
    std::vector<float> take(double seconds)
    {
        clear();
        const size_t wanted = size_t(seconds * mRate);
        testsupport::spinUntil(
            [&] {
                std::lock_guard<std::mutex> guard(mMutex);
                return mSamples.size() >= wanted;
            },
            int(seconds * 1000) + 5000);
        std::lock_guard<std::mutex> guard(mMutex);
        return mSamples;
    }
    double level(double seconds) { return testsupport::rms(take(seconds)); }
    quint32 rate() const { return mRate; }

private:
    static void record(void *context, float *samples, quint32 frames, quint64,
                       const platform::audio::AudioTimeStamp &)
    {
        auto *self = static_cast<MonitorRecorder *>(context);
        std::lock_guard<std::mutex> guard(self->mMutex);
        for (quint32 i = 0; i < frames; ++i)
            self->mSamples.push_back(samples[2 * i]);
    }
    quint32 mRate;
    std::mutex mMutex;
    std::vector<float> mSamples;
    std::unique_ptr<platform::audio::AudioStream> mStream;
};
