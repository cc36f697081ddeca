#include "Platform/Audio/SoundPlayer.h"
#include "Platform/Audio/AudioStream.h"
#include "Platform/Audio/SoundServer.h"

#include "support/PulseDaemon.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace platform::audio;

namespace {

// The loudest sample heard on the monitor so far.
struct Monitor {
    std::atomic<float> peak{0.0f};

    static void record(void *context, float *samples, quint32 frames, quint64, const AudioTimeStamp &)
    {
        auto *monitor = static_cast<Monitor *>(context);
        float peak = monitor->peak;
        for (quint32 i = 0; i < 2 * frames; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        monitor->peak = peak;
    }
};

} // namespace

// The click is a short file in another rate and channel count than the output: it is heard on the
// default output.
TEST(SoundPlayer, AFileIsHeardOnTheDefaultOutput)
{
    testsupport::PulseDaemon daemon;
    ASSERT_TRUE(daemon.start({{QStringLiteral("Speakers"), QStringLiteral("Speakers"), 48000, 2}}))
        << daemon.error().toStdString();
    std::shared_ptr<SoundServer> server = SoundServer::shared();
    ASSERT_TRUE(server);
    Monitor monitor;
    auto recorder = AudioStream::create(
        server, {AudioStream::Kind::Record, QStringLiteral("Speakers.monitor"), 2, 48000, 480, {}},
        Monitor::record, &monitor);
    ASSERT_TRUE(recorder);
    ASSERT_EQ(recorder->start(), kNoError);
    SoundPlayer::playFile(qEnvironmentVariable("RAVIK_RESOURCES_DIR") + QStringLiteral("/capture_click.wav"));
    EXPECT_TRUE(testsupport::spinUntil([&] { return monitor.peak > 0.1f; }));
    recorder->stop();
}
