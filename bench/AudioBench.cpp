// Play-through from the loopback to an output over a minute: how far the output reads behind the newest
// captured sample (the ring buffer's fill), the latency from capture to the output device, and whether any
// fetch found nothing to play. Goals: no failed fetch, no restart, a steady fill near the host's offset.
#include "BFCoreAudioKit/BFAudioUnitFactory.h"
#include "BFCoreAudioKit/BFPlaythroughHost.h"

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/AudioStream.h"
#include "Platform/Audio/OutputUnits.h"
#include "Platform/Audio/SoundServer.h"

#include "support/PulseDaemon.h"
#include "support/Tone.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace platform::audio;

namespace {

// The buffer is interleaved stereo, so it must hold 2 * frames floats: frame 3 fills samples[6]
// and samples[7] with the same value. One tone step per frame keeps the two channels identical.
void playTone(void *context, float *samples, quint32 frames, quint64, const AudioTimeStamp &)
{
    auto *tone = static_cast<testsupport::Tone *>(context);
    for (quint32 i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] = tone->next();
}

// Gives 0 when the server has no sink of that name.
AudioDeviceID idOf(SoundServer &server, const QString &name)
{
    const std::optional<ServerDevice> sink = server.sinkNamed(name);
    return sink ? deviceIdForSink(sink->index) : 0;
}

void BM_PlaythroughMinute(benchmark::State &state)
{
    const int seconds = int(state.range(0));
    testsupport::PulseDaemon daemon;
    // The two sinks run at different rates, 48000 and 44100, so the play-through has to convert
    // between them.
    if (!daemon.start({{QStringLiteral("RavikDevice"), QStringLiteral("RavikDevice"), 48000, 2},
                       {QStringLiteral("Speakers"), QStringLiteral("Speakers"), 44100, 2}})) {
        state.SkipWithError(("no sound server: " + daemon.error()).toStdString().c_str());
        return;
    }
    std::shared_ptr<SoundServer> server = SoundServer::shared();
    testsupport::Tone tone;
    // The callback gets a bare pointer to the tone, which is declared first and so is destroyed
    // after this handle to the stream.
    auto player = AudioStream::create(
        server, {AudioStream::Kind::Playback, QStringLiteral("RavikDevice"), 2, 48000, 2048, {}}, playTone,
        &tone);
    player->start();
    // The units are owned here and outlive the host, which is made inside the loop and gets only
    // raw pointers.
    std::unique_ptr<BFAudioUnit> varispeed(getVarispeedUnit()), output(getDefaultSystemUnit());
    for (auto _ : state) {
        BFPlaythroughHost host(idOf(*server, QStringLiteral("RavikDevice")),
                               idOf(*server, QStringLiteral("Speakers")), {varispeed.get(), output.get()},
                               false);
        if (host.startPlaythrough() != kNoError) {
            state.SkipWithError("play-through did not start");
            return;
        }
        double sum = 0, minimum = 1e9, maximum = 0, latencySum = 0;
        int samples = 0;
        QElapsedTimer timer;
        timer.start();
        // Each pass sleeps 100 ms after handling events, so a minute gives fewer than 600
        // readings.
        while (timer.elapsed() < seconds * 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(100);
            const double lag = host.currentLag();
            if (timer.elapsed() < 1000 || lag <= 0)
                continue; // past the start, once the output reads
            const auto *device = dynamic_cast<const DeviceOutputUnit *>(output->getAudioUnit());
            // Without a device unit or its stream, the queued part counts as 0 and the latency
            // covers the ring buffer alone.
            const double queued = device && device->stream() ? device->stream()->latencyFrames() : 0;
            sum += lag;
            minimum = std::min(minimum, lag);
            maximum = std::max(maximum, lag);
            // Each part is divided by its own side's rate before adding, since frames of different
            // rates don't add up: 4800 frames at 48000 and 441 at 44100 make 0.1 + 0.01 s,
            // reported as 110 ms.
            latencySum += lag / host.inputFormat().sampleRate + queued / host.outputFormat().sampleRate;
            ++samples;
        }
        state.counters["fill_mean_frames"] = samples ? sum / samples : 0;
        // With no reading taken, the minimum would still be its starting 1e9, so 0 is reported
        // instead.
        state.counters["fill_min_frames"] = samples ? minimum : 0;
        state.counters["fill_max_frames"] = samples ? maximum : 0;
        state.counters["latency_mean_ms"] = samples ? 1000.0 * latencySum / samples : 0;
        state.counters["failed_fetches"] = double(host.fetchFailureCount());
        state.counters["restarts"] = host.restartCount();
    }
}

// The argument is in seconds; the fixed single iteration keeps the library from repeating the
// minute.
BENCHMARK(BM_PlaythroughMinute)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
